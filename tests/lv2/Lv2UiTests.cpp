#include "HostFixture.h"
#include "Lv2Fixture.h"

// After the test framework: Xlib defines macros such as None.
#include "Lv2UiHost.h"
#include "WindowChecks.h"

#include <atomic>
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
    // time position when the transport changes, and a patch:Set when it sets Mix.
    std::atomic<bool> running { true }, playing { true };
    std::atomic<float> mixToSend { -1.0f };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&]
                       {
        std::vector<std::vector<float>> buffer (2, std::vector<float> (512, 0.5f));
        bool wasPlaying = false;
        double quarterNotes = 0.0;
        const auto mixUrid = urids().map (ID::lv2::mix);

        for (auto first = true; running.load(); first = false)
        {
            const auto nowPlaying = playing.load();
            auto position = TimePosition::atQuarterNote (quarterNotes, 120.0, nowPlaying ? 1.0 : 0.0);
            const auto mix = mixToSend.exchange (-1.0f);
            const lv2host::ParameterPoint point { mixUrid, mix };

            plugin->run (buffer, nullptr, 512, first || nowPlaying != wasPlaying ? &position : nullptr, &point, mix >= 0.0f ? 1 : 0);
            wasPlaying = nowPlaying;

            if (nowPlaying)
                quarterNotes += 512.0 / 24000.0;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (10667));
        } });

    struct Joiner
    {
        std::atomic<bool>& running;
        std::thread& thread;
        ~Joiner()
        {
            running = false;

            if (thread.joinable())
                thread.join();
        }
    } joiner { running, audio };

    lv2host::UiHost ui (x11.display, world(), urids(), *plugin);
    std::string error;
    ASSERT_TRUE (ui.open (error)) << error;
    ui.idleFor (300ms);
    ASSERT_EQ (ui.width(), 500);
    ASSERT_EQ (ui.height(), 270);

    const auto reference = offscreenRender (100.0, 1.0f, 0.0f);
    ASSERT_EQ (reference.width, 500);

    const auto showsWithin = [&] (const Picture& expected, int x0, int y0, int x1, int y1, std::chrono::milliseconds limit)
    {
        for (auto waited = 0ms; waited < limit; waited += 100ms)
        {
            ui.idleFor (100ms);

            if (agreement (expected, ui.capture(), x0, y0, x1, y1) > 0.995)
                return true;
        }

        return false;
    };

    // While playing, the cursor and the meter fill make the picture differ from the rest state.
    auto differedWhilePlaying = false;

    for (auto waited = 0ms; waited < 10000ms && ! differedWhilePlaying; waited += 100ms)
    {
        ui.idleFor (100ms);
        differedWhilePlaying = agreement (reference, ui.capture(), 224, 74, 484, 250) < 0.99;
    }

    EXPECT_TRUE (differedWhilePlaying);

    // Once the transport stops and the meter has settled, the window shows the rest state.
    playing = false;
    EXPECT_TRUE (showsWithin (reference, 0, 0, 500, 270, 20000ms));

    // A host change of Mix moves the knob and the read-out.
    mixToSend = 30.0f;
    EXPECT_TRUE (showsWithin (offscreenRender (30.0, 1.0f, 0.0f), 40, 60, 200, 230, 5000ms));

    // Dragging the knob upwards raises Mix, and the plug-in tells the host.
    const auto pluginWindow = childOf (x11.display, topLevelNamed (x11.display, "ToviDrell host"));
    ASSERT_NE (pluginWindow, 0u);
    sendPointer (x11.display, pluginWindow, ButtonPress, 111, 129);
    ui.idleFor (50ms);

    for (int step = 1; step <= 10; ++step)
    {
        sendPointer (x11.display, pluginWindow, MotionNotify, 111, 129 - step * 8);
        ui.idleFor (15ms);
    }

    sendPointer (x11.display, pluginWindow, ButtonRelease, 111, 49);
    ui.idleFor (200ms);

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 100);

    std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
    plugin->run (silence, nullptr, 0);
    float reported = 0.0f;
    EXPECT_TRUE (plugin->reportedValue (urids().map (ID::lv2::mix), reported));
    EXPECT_GT (reported, 30.0f);
    EXPECT_GT (savedMixPercent (*plugin), 30.0);

    ui.close();
    RecordProperty ("XErrors", x11host::HostWindow::xErrorCount());
}

} // namespace lv2test
