// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"

// After the test framework: Xlib defines macros such as None.
#include "Lv2UiHost.h"
#include "WindowChecks.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace lv2test
{
namespace
{
    using namespace std::chrono_literals;
    using namespace windowcheck;
} // namespace

TEST (Lv2Ui, OpensFollowsAudioAndTheHostsMixAndTurnsMixForTheHost)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the UI needs an X display (the test script starts one)";

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    // Audio runs on its own thread, as in a host: first playing, then stopped. The host sends a
    // time position when the transport changes, and sets Mix's port when it sets Mix.
    std::atomic<bool> playing { true };
    std::atomic<float> mixToSend { -1.0f };
    std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
    bool first = true, wasPlaying = false;
    double quarterNotes = 0.0;
    AudioThread audio ([&]
                       {
                           const auto nowPlaying = playing.load();
                           auto position = TimePosition::atQuarterNote (quarterNotes, 120.0, nowPlaying ? 1.0 : 0.0);
                           const auto sendsPosition = first || nowPlaying != wasPlaying;

                           if (const auto mix = mixToSend.exchange (-1.0f); mix >= 0.0f)
                               plugin->setControl (mixPort(), mix);

                           plugin->run (buffer, nullptr, 512, sendsPosition ? &position : nullptr);
                           first = false;
                           wasPlaying = nowPlaying;

                           if (nowPlaying)
                               quarterNotes += 512.0 / 24000.0; });

    lv2host::UiHost ui (x11.display, world(), urids(), *plugin);
    std::string error;
    ASSERT_TRUE (ui.open (error)) << error;
    ui.idleFor (300ms);
    ASSERT_EQ (ui.width(), 500);
    ASSERT_EQ (ui.height(), 270);

    const auto reference = offscreenRender (100.0, 1.0f, 0.0f);
    ASSERT_EQ (reference.width, 500);

    const auto runFor = [&] (std::chrono::milliseconds duration)
    { ui.idleFor (duration); };
    const auto capture = [&]
    { return ui.capture(); };

    // While playing, the cursor and the meter fill make the picture differ from the rest state.
    EXPECT_TRUE (differsWithin (runFor, capture, reference, 224, 74, 484, 250, 10000ms));

    // Once the transport stops and the meter has settled, the window shows the rest state.
    playing = false;
    EXPECT_TRUE (showsWithin (runFor, capture, reference, 0, 0, 500, 270, 20000ms));

    // A host change of Mix moves the knob and the read-out.
    mixToSend = 30.0f;
    EXPECT_TRUE (showsWithin (runFor, capture, offscreenRender (30.0, 1.0f, 0.0f), 40, 60, 200, 230, 5000ms));

    // Dragging the knob upwards raises Mix, and the UI moves the host's control of Mix with it:
    // held while the knob is held, so that a host writing automation by touch writes the drag.
    ui.takePortWrites();
    const auto pluginWindow = childOf (x11.display, ui.hostWindow());
    ASSERT_NE (pluginWindow, 0u);
    dragVertically (x11.display, pluginWindow, 111, 129, 49, runFor);
    ui.idleFor (200ms);

    audio.stop();
    EXPECT_GT (audio.blocks(), 100);

    const auto writes = ui.takePortWrites();
    ASSERT_FALSE (writes.empty());

    for (const auto& [port, value] : writes)
        EXPECT_EQ (port, mixPort());

    const auto dragged = savedMixPercent (*plugin);
    EXPECT_GT (dragged, 30.0);
    EXPECT_FLOAT_EQ (writes.back().second, static_cast<float> (dragged));
    EXPECT_EQ (ui.touches(), (std::vector<std::pair<uint32_t, bool>> { { mixPort(), true }, { mixPort(), false } }));

    // The host gives the port what the UI wrote: Mix stays where the knob left it.
    for (const auto& [port, value] : writes)
        plugin->setControl (port, value);

    std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
    plugin->run (silence, nullptr, 0);
    EXPECT_EQ (savedMixPercent (*plugin), dragged);

    ui.close();
    RecordProperty ("XErrors", x11host::HostWindow::xErrorCount());
}

namespace
{
    bool isAtomPort (const LilvPlugin* p, uint32_t index)
    {
        return lilv_port_is_a (p, lilv_plugin_get_port_by_index (p, index), world().uri ("http://lv2plug.in/ns/ext/atom#AtomPort"));
    }
} // namespace

// The optional audio and control ports: the atom ports carry the transport, which this host
// sends; a host that leaves those unconnected is the next test's.
TEST (Lv2Ui, FollowsAudioWithEveryOptionalAudioAndControlPortUnconnected)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the UI needs an X display (the test script starts one)";

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto port : plugin->optionalPorts())
        if (! isAtomPort (lv2test::plugin(), port))
            plugin->leaveUnconnected (port);

    // Audio on its own thread, the transport playing; the host sets Mix there.
    std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
    double quarterNotes = 0.0;
    bool first = true;
    std::atomic<bool> mixTo30 { false };
    AudioThread audio ([&]
                       {
                           auto position = TimePosition::atQuarterNote (quarterNotes, 120.0);

                           if (mixTo30.exchange (false))
                               plugin->setControl (mixPort(), 30.0f);

                           plugin->run (buffer, nullptr, 512, first ? &position : nullptr);
                           first = false;
                           quarterNotes += 512.0 / 24000.0; });

    lv2host::UiHost ui (x11.display, world(), urids(), *plugin);
    std::string error;
    ASSERT_TRUE (ui.open (error)) << error;

    // The cursor and the meter move: the audio runs through the plug-in under the open editor.
    EXPECT_TRUE (differsWithin ([&] (std::chrono::milliseconds d)
                                { ui.idleFor (d); },
                                [&]
                                { return ui.capture(); },
                                offscreenRender (100.0, 1.0f, 0.0f), 224, 74, 484, 250, 10000ms));

    // The state saved while the audio runs, and restored, as LV2 allows, between runs, the editor open.
    mixTo30 = true;

    for (int i = 0; i < 500 && mixTo30; ++i)
        ui.idleFor (10ms);

    ui.idleFor (100ms);
    const auto saved = plugin->saveState();
    audio.stop();
    EXPECT_GT (audio.blocks(), 10);

    setMix (*plugin, 80.0);
    ASSERT_TRUE (plugin->restoreState (saved));
    ui.idleFor (200ms);
    EXPECT_NEAR (savedMixPercent (*plugin), 30.0, 1.0e-4);
    ui.close();
}

// A host that speaks no atoms leaves both atom ports unconnected and sends no transport: the
// editor opens over the running audio and shows the plug-in at rest.
TEST (Lv2Ui, OpensForAHostThatSpeaksNoAtoms)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the UI needs an X display (the test script starts one)";

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    for (const auto port : plugin->optionalPorts())
        if (isAtomPort (lv2test::plugin(), port))
            plugin->leaveUnconnected (port);

    std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
    AudioThread audio ([&]
                       { plugin->run (buffer, nullptr, 512); });

    lv2host::UiHost ui (x11.display, world(), urids(), *plugin);
    std::string error;
    ASSERT_TRUE (ui.open (error)) << error;
    EXPECT_TRUE (showsWithin ([&] (std::chrono::milliseconds d)
                              { ui.idleFor (d); },
                              [&]
                              { return ui.capture(); },
                              offscreenRender (100.0, 1.0f, 0.0f), 0, 0, 500, 270, 10000ms));
    audio.stop();
    EXPECT_GT (audio.blocks(), 10);
    ui.close();
}

TEST (Lv2Ui, FollowsTheHostsScaleFactor)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the UI needs an X display (the test script starts one)";

    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    // No audio has run: the UI asked for the editor's size at the host's scale, and shows the
    // rest state drawn at that scale.
    const auto expectRestStateAt = [] (lv2host::UiHost& ui, float scale)
    {
        const auto width = (int) std::lround (500 * scale), height = (int) std::lround (270 * scale);
        EXPECT_EQ (ui.width(), width) << "scale " << scale;
        EXPECT_EQ (ui.height(), height) << "scale " << scale;

        const auto reference = offscreenRender (100.0, 1.0f, 0.0f, scale);
        ASSERT_EQ (reference.width, width) << "scale " << scale;
        EXPECT_TRUE (showsWithin ([&] (std::chrono::milliseconds d)
                                  { ui.idleFor (d); },
                                  [&]
                                  { return ui.capture(); },
                                  reference, 0, 0, width, height, 10000ms))
            << "scale " << scale << ": " << agreement (reference, ui.capture(), 0, 0, width, height) * 100.0 << " % alike";
    };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        lv2host::UiHost ui (x11.display, world(), urids(), *plugin);
        std::string error;
        ASSERT_TRUE (ui.open (error, scale)) << error;
        ui.idleFor (300ms);
        expectRestStateAt (ui, scale);
        ui.close();
    }

    // A window moved to a screen of another scale while open: the UI asks for its new size.
    lv2host::UiHost ui (x11.display, world(), urids(), *plugin);
    std::string error;
    ASSERT_TRUE (ui.open (error, 1.0f)) << error;
    ui.idleFor (300ms);

    for (const auto scale : { 2.0f, 1.5f, 1.0f })
    {
        ASSERT_TRUE (ui.setScale (scale)) << "scale " << scale;

        for (auto waited = 0ms; waited < 5000ms && ui.width() != (int) std::lround (500 * scale); waited += 50ms)
            ui.idleFor (50ms);

        expectRestStateAt (ui, scale);
    }

    ui.close();
}

} // namespace lv2test
