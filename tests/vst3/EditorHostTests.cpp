// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"

// After the test framework: Xlib defines macros such as None.
#include "EditorHost.h"
#include "WindowChecks.h"

#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

namespace vst3test
{
namespace
{
    using namespace std::chrono_literals;
    using namespace windowcheck;
} // namespace

TEST (EditorInAHost, OpensFollowsAudioMatchesTheOffscreenRenderAndCloses)
{
    x11host::DisplayConnection x11;

    ASSERT_NE (x11.display, nullptr) << "the editor needs an X display (the test script starts one)";

    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    // Audio runs on its own thread, as in a host: first playing, then stopped.
    std::atomic<bool> playing { true };
    std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
    Transport transport;
    AudioThread audio ([&]
                       {
                           transport.playing = playing.load();
                           plugin->process (buffer, nullptr, 512, transport);

                           if (transport.playing)
                               transport.quarterNotes += 512.0 / 24000.0; });

    {
        vst3host::EditorWindow window (x11.display);
        std::string error;
        ASSERT_TRUE (window.open (*plugin->controller, error)) << error;
        EXPECT_EQ (window.viewSize().getWidth(), 500);
        EXPECT_EQ (window.viewSize().getHeight(), 270);

        // The plug-in services its events through the host's run loop.
        window.frame().runFor (600ms);
        EXPECT_GT (window.frame().numEventHandlers(), 0u);

        int w = 0, h = 0;
        window.capture (w, h);
        ASSERT_EQ (w, 500);
        ASSERT_EQ (h, 270);

        // The offscreen render of the rest state: no cursor, no meter fill. The run loop keeps
        // going until the window shows what is expected, so a loaded machine only makes it slower.
        const auto reference = offscreenRender (100.0, 1.0f, 0.0f);
        ASSERT_EQ (reference.width, 500);

        const auto runFor = [&] (std::chrono::milliseconds duration)
        { window.frame().runFor (duration); };
        const auto capture = [&]
        { return window.capture (w, h); };

        // While playing, the cursor and the meter fill make the picture differ from the rest state.
        EXPECT_TRUE (differsWithin (runFor, capture, reference, 224, 74, 484, 250, 10000ms));

        // Once the transport stops and the meter has settled, the window shows the rest state.
        playing = false;
        EXPECT_TRUE (showsWithin (runFor, capture, reference, 0, 0, 500, 270, 20000ms));

        // A host change of Mix moves the knob and the read-out.
        const auto mixId = vst3test::mixId();
        const auto at30 = offscreenRender (30.0, 1.0f, 0.0f);
        plugin->controller->setParamNormalized (mixId, 0.3);
        EXPECT_TRUE (showsWithin (runFor, capture, at30, 40, 60, 200, 230, 5000ms));
        EXPECT_LT (agreement (reference, window.capture (w, h), 40, 60, 200, 230), 0.99);

        // Dragging the knob upwards raises Mix as the host sees it, inside one gesture.
        plugin->handler->edits.clear();
        const auto pluginWindow = childOf (x11.display, window.hostWindow());
        ASSERT_NE (pluginWindow, 0u);
        dragVertically (x11.display, pluginWindow, 111, 129, 49, runFor);

        const auto& edits = plugin->handler->edits;

        for (auto waited = 0ms; waited < 5000ms && (edits.empty() || edits.back().kind != 'e'); waited += 50ms)
            window.frame().runFor (50ms);

        ASSERT_FALSE (edits.empty());
        EXPECT_EQ (edits.front().kind, 'b');
        EXPECT_EQ (edits.back().kind, 'e');
        EXPECT_EQ (edits.front().id, mixId);
        EXPECT_GT (plugin->controller->getParamNormalized (mixId), 0.3);

        window.close();
    }

    audio.stop();
    EXPECT_GT (audio.blocks(), 100);
    RecordProperty ("XErrors", x11host::HostWindow::xErrorCount());
}

TEST (EditorInAHost, DrawsAtTheHostsScaleAndFollowsItsChanges)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the editor needs an X display (the test script starts one)";

    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    const auto sized = [] (double scale)
    { return ViewRect { 0, 0, (int32) std::lround (500 * scale), (int32) std::lround (270 * scale) }; };

    // No audio runs: the editor shows the rest state, drawn at the host's scale.
    const auto showsRestStateAt = [&] (vst3host::EditorWindow& window, double scale)
    {
        const auto expected = sized (scale);
        int w = 0, h = 0;
        const auto reference = offscreenRender (100.0, 1.0f, 0.0f, (float) scale);
        EXPECT_EQ (reference.width, expected.getWidth());
        return showsWithin ([&] (std::chrono::milliseconds d)
                            { window.frame().runFor (d); },
                            [&]
                            { return window.capture (w, h); },
                            reference, 0, 0, expected.getWidth(), expected.getHeight(), 10000ms);
    };

    for (const auto scale : { 1.0, 1.5, 2.0 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        vst3host::EditorWindow window (x11.display);
        std::string error;
        ASSERT_TRUE (window.open (*plugin->controller, error, scale)) << error;
        EXPECT_EQ (window.viewSize().getWidth(), sized (scale).getWidth());
        EXPECT_EQ (window.viewSize().getHeight(), sized (scale).getHeight());
        EXPECT_TRUE (showsRestStateAt (window, scale));

        // The pointer lands where the knob is drawn: dragging it upwards raises Mix.
        const auto mixId = vst3test::mixId();
        plugin->controller->setParamNormalized (mixId, 0.3);
        plugin->handler->edits.clear();
        const auto at = [scale] (int x)
        { return (int) std::lround (x * scale); };
        const auto pluginWindow = childOf (x11.display, window.hostWindow());
        ASSERT_NE (pluginWindow, 0u);
        dragVertically (x11.display, pluginWindow, at (111), at (129), at (49), [&] (std::chrono::milliseconds d)
                        { window.frame().runFor (d); });

        for (auto waited = 0ms; waited < 5000ms && (plugin->handler->edits.empty() || plugin->handler->edits.back().kind != 'e'); waited += 50ms)
            window.frame().runFor (50ms);

        EXPECT_GT (plugin->controller->getParamNormalized (mixId), 0.3);
        plugin->controller->setParamNormalized (mixId, 1.0);
        window.close();
    }

    // A window moved to a screen of another scale while open: the view asks for its new size.
    vst3host::EditorWindow window (x11.display);
    std::string error;
    ASSERT_TRUE (window.open (*plugin->controller, error, 1.0)) << error;
    window.frame().runFor (300ms);

    for (const auto scale : { 2.0, 1.5, 1.0 })
    {
        SCOPED_TRACE ("to scale " + std::to_string (scale));
        ASSERT_TRUE (window.setScale (scale));

        for (auto waited = 0ms; waited < 5000ms && window.viewSize().getWidth() != sized (scale).getWidth(); waited += 50ms)
            window.frame().runFor (50ms);

        EXPECT_EQ (window.viewSize().getWidth(), sized (scale).getWidth());
        EXPECT_EQ (window.viewSize().getHeight(), sized (scale).getHeight());
        EXPECT_TRUE (showsRestStateAt (window, scale));
    }

    window.close();
}

} // namespace vst3test
