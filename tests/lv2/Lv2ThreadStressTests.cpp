// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"

// After the test framework: Xlib defines macros such as None.
#include "Lv2UiHost.h"

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

// What an LV2 host does at once: its audio thread runs the plug-in with a restless transport
// and sends the Mix changes asked for as patch:Set messages, while another thread saves and
// restores state, asks for Mix changes, and opens, idles and closes the UI again and again.
// The framework's own message thread runs beside them. Restoring excludes running, as LV2's
// threading rules require and hosts do with a lock of their own; saving does not. Built with
// ThreadSanitizer, this test must end without a race report.

namespace lv2test
{
namespace
{
    using namespace std::chrono_literals;

    constexpr int maxBlockSize = 1024;
} // namespace

TEST (Lv2ThreadStress, AudioUiAndStateThreadsWorkAtOnceAsInAHost)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the UI needs an X display";

    auto plugin = createInstance (48000.0, maxBlockSize);
    ASSERT_NE (plugin, nullptr);
    const auto mixUrid = urids().map (lv2test::mixUri());

    std::vector<std::string> states;

    for (double percent : { 10.0, 55.5, 100.0 })
    {
        setMix (*plugin, percent);
        states.push_back (plugin->saveState());
    }

    std::mutex instantiationClass; // run() and restore() never at once
    std::atomic<bool> running { true };
    std::atomic<float> mixToSend { -1.0f };
    std::atomic<long> blocks { 0 }, unusable { 0 };

    std::thread audio ([&]
                       {
        std::mt19937 r (3);
        auto noise = vst3test::noiseBlock (r, 2, maxBlockSize);
        std::vector<std::vector<float>> buffer;
        bool playing = true;
        double quarterNotes = 0.0, tempo = 120.0;

        while (running.load())
        {
            const auto n = std::uniform_int_distribution<int> (1, maxBlockSize) (r);
            auto sendsPosition = false;

            switch (r() % 64)
            {
                case 0: playing = ! playing; sendsPosition = true; break;
                case 1: quarterNotes = std::uniform_real_distribution<double> (0.0, 500.0) (r); sendsPosition = true; break;
                case 2: tempo = std::uniform_real_distribution<double> (30.0, 300.0) (r); sendsPosition = true; break;
                default: break;
            }

            const auto position = TimePosition::atQuarterNote (quarterNotes, tempo, playing ? 1.0 : 0.0);
            const auto mix = mixToSend.exchange (-1.0f);
            const lv2host::ParameterPoint point { mixUrid, mix, static_cast<uint32_t> (r() % static_cast<unsigned> (n)) };
            buffer = noise;

            {
                const std::lock_guard<std::mutex> exclusive (instantiationClass);
                plugin->run (buffer, nullptr, n, sendsPosition ? &position : nullptr, &point, mix >= 0.0f ? 1 : 0);
            }

            for (auto& channel : buffer)
            {
                channel.resize (static_cast<size_t> (n));
                unusable += vst3test::countUnusableSamples (channel);
            }

            if (playing)
                quarterNotes += n * tempo / (60.0 * 48000.0);

            ++blocks;
        } });

    for (int cycle = 0; cycle < 12; ++cycle)
    {
        lv2host::UiHost ui (x11.display, world(), urids(), *plugin);
        std::string error;
        EXPECT_TRUE (ui.open (error)) << error;

        for (int step = 0; step < 8; ++step)
        {
            ui.idleFor (20ms);
            mixToSend = static_cast<float> ((cycle * 8 + step) % 11 * 10);

            if (auto state = plugin->parseState (states[static_cast<size_t> (step) % states.size()]))
            {
                const std::lock_guard<std::mutex> exclusive (instantiationClass);
                plugin->applyState (*state);
            }

            EXPECT_FALSE (stateText (plugin->saveState()).empty());
        }

        ui.close();
    }

    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (unusable.load(), 0);
    RecordProperty ("AudioBlocks", (int) blocks.load());
}

} // namespace lv2test
