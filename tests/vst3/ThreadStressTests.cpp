// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "StateContainer.h"

// After the test framework: Xlib defines macros such as None.
#include "EditorHost.h"

#include <atomic>
#include <thread>

// What hosts do at once: the audio thread processes with automation and a restless
// transport while the message thread restores and saves state, moves Mix through the
// controller, and opens, animates and closes the editor again and again. Built with
// ThreadSanitizer, this is the test that must end without a race report.

namespace vst3test
{
namespace
{
    using namespace std::chrono_literals;

    constexpr int maxBlockSize = 1024;

    /** Automation for the audio thread, made before it starts. */
    std::vector<vst3host::ParameterChanges> automationPool (Vst::ParamID mix, std::mt19937& random)
    {
        std::vector<vst3host::ParameterChanges> pool (64);
        std::uniform_real_distribution<double> value (0.0, 1.0);
        std::uniform_int_distribution<int> offset (0, maxBlockSize - 1);

        for (size_t i = 1; i < pool.size(); ++i) // the first stays empty
            for (size_t p = 0; p < 1 + i % 3; ++p)
                pool[i].add (mix, offset (random), value (random));

        return pool;
    }
} // namespace

TEST (ThreadStress, AudioAndMessageThreadsWorkAtOnceAsInAHost)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the editor needs an X display";

    auto plugin = preparedInstance (48000.0, {}, maxBlockSize);
    ASSERT_NE (plugin, nullptr);
    const auto mixId = vst3test::mixId();

    std::mt19937 random (99);
    auto pool = automationPool (mixId, random);

    std::vector<std::vector<uint8_t>> states;

    for (double percent : { 10.0, 55.5, 100.0 })
    {
        setMix (*plugin, percent);
        states.push_back (plugin->saveComponentState());
    }

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, unusable { 0 };

    std::thread audio ([&]
                       {
        std::mt19937 r (3);
        std::vector<std::vector<float>> buffer (2, std::vector<float> (maxBlockSize));
        auto noise = noiseBlock (r, 2, maxBlockSize);
        Transport transport;

        while (running.load())
        {
            const auto n = std::uniform_int_distribution<int> (1, maxBlockSize) (r);

            switch (r() % 64)
            {
                case 0: transport.playing = ! transport.playing; break;
                case 1: transport.quarterNotes = std::uniform_real_distribution<double> (-2.0, 500.0) (r); break;
                case 2: transport.tempo = std::uniform_real_distribution<double> (30.0, 300.0) (r); break;
                default: break;
            }

            buffer = noise;
            plugin->process (buffer, nullptr, n, transport, &pool[r() % pool.size()]);

            for (const auto& channel : buffer)
                unusable += countUnusableSamples ({ channel.begin(), channel.begin() + n });

            if (transport.playing)
                transport.quarterNotes += n * transport.tempo / (60.0 * 48000.0);

            ++blocks;
        } });

    for (int cycle = 0; cycle < 12; ++cycle)
    {
        vst3host::EditorWindow window (x11.display);
        std::string error;
        EXPECT_TRUE (window.open (*plugin->controller, error)) << error;

        for (int step = 0; step < 8; ++step)
        {
            window.frame().runFor (20ms);
            plugin->controller->setParamNormalized (mixId, (cycle * 8 + step) % 11 / 10.0);
            plugin->restoreComponentState (states[(size_t) step % states.size()]);
            EXPECT_TRUE (parseStoredState (plugin->saveComponentState()).has_value());
        }

        window.close();
    }

    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (unusable.load(), 0);
    RecordProperty ("AudioBlocks", (int) blocks.load());
}

} // namespace vst3test
