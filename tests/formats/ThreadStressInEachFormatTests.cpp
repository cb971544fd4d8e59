// SPDX-License-Identifier: AGPL-3.0-or-later
// What a host does at once, in every format: its audio thread processes noise with a restless
// transport, automation and the Mix changes asked for, while its main thread restores and saves
// state, asks for Mix changes, and opens, serves and closes the editor again and again, and then
// does the same with no editor open, where the framework's own message thread runs. An LV2 host
// keeps restoring and running apart, as LV2's threading rules require (with a lock of its own),
// and sends the time position only when the transport changes; a VST3 host also moves Mix through
// the controller. It goes on until the audio thread has processed a count of blocks, the same on
// every target. Built with ThreadSanitizer, this test must end without a race report.

#include "EveryFormat.h"
#include "Vst3Fixture.h"

#include "ClapAnyPlugin.h"
#include "Vst3AnyPlugin.h"

#if TOVIDRELL_WITH_LV2
#include "Lv2AnyPlugin.h"
#endif

// After the test framework: Xlib defines macros such as None.
#include "EditorInEachFormat.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace formats
{
namespace
{
    using namespace std::chrono_literals;

    constexpr int maxBlockSize = 1024;

    // The audio blocks every target processes while the host's other threads work: a count, not a
    // time, so that an emulated or instrumented build meets as many overlaps as a native one.
    constexpr long audioBlocksToReach = 100000;

    class ThreadStressInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();
    };

    /** Automation for the audio thread, made before it starts: up to three points a block, in time order. */
    std::vector<std::vector<anyhost::ParameterPoint>> automationPool (int mix, std::mt19937& random)
    {
        std::vector<std::vector<anyhost::ParameterPoint>> pool (64);
        std::uniform_real_distribution<double> value (0.0, 1.0);
        std::uniform_int_distribution<int> offset (0, maxBlockSize - 1);

        for (size_t i = 1; i < pool.size(); ++i) // the first stays empty
        {
            for (size_t p = 0; p < 1 + i % 3; ++p)
                pool[i].push_back ({ mix, offset (random), value (random) });

            std::sort (pool[i].begin(), pool[i].end(), [] (const auto& a, const auto& b) { return a.offset < b.offset; });
        }

        return pool;
    }
} // namespace

TEST_P (ThreadStressInEachFormat, AudioEditorAndStateThreadsWorkAtOnceAsInAHost)
{
    const EditorScreen screen;
    ASSERT_TRUE (screen.isOpen()) << "the editor needs an X display";

    auto plugin = format.create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (48000.0, maxBlockSize, {}));
    const auto mix = plugin->parameterIndex ("Mix");
    ASSERT_GE (mix, 0);

    auto* vst3 = dynamic_cast<vst3host::AnyPlugin*> (plugin.get());
#if TOVIDRELL_WITH_LV2
    auto* lv2 = dynamic_cast<lv2host::AnyPlugin*> (plugin.get());
    const auto restoreExcludesProcessing = lv2 != nullptr;

    if (lv2 != nullptr)
        lv2->positionOnChangesOnly = true;
#else
    const auto restoreExcludesProcessing = false;
#endif

    std::vector<std::vector<uint8_t>> states;
    {
        auto source = instanceWithMix (format, 100.0);
        ASSERT_NE (source, nullptr);

        for (double percent : { 10.0, 55.5, 100.0 })
        {
            setMix (*source, percent);
            states.push_back (source->saveState());
        }
    }

    std::mt19937 random (99);
    const auto pool = automationPool (mix, random);
    std::mutex exclusion; // an LV2 host's: run() and a restore never at once (a save may come any time)
    std::atomic<bool> running { true };
    std::atomic<double> mixToSend { -1.0 };
    std::atomic<long> blocks { 0 }, unusable { 0 };

    std::thread audio ([&]
                       {
        std::mt19937 r (3);
        const auto noise = vst3test::noiseBlock (r, 2, maxBlockSize);
        anyhost::Channels buffer;
        anyhost::Block block;
        auto& transport = block.transport;
        std::vector<anyhost::ParameterPoint> changes;
        changes.reserve (8);

        while (running.load())
        {
            block.numSamples = std::uniform_int_distribution<int> (1, maxBlockSize) (r);

            switch (r() % 64)
            {
                case 0: transport.playing = ! transport.playing; break;
                case 1: transport.quarterNotes = std::uniform_real_distribution<double> (-2.0, 500.0) (r); break;
                case 2: transport.tempo = std::uniform_real_distribution<double> (30.0, 300.0) (r); break;
                case 3: transport.present = ! transport.present; break;
                default: break;
            }

            // The automation that lies within the block, and the change the main thread asked for.
            changes.clear();

            for (const auto& point : pool[r() % pool.size()])
                if (point.offset < block.numSamples)
                    changes.push_back (point);

            if (const auto value = mixToSend.exchange (-1.0); value >= 0.0)
                changes.insert (changes.begin(), { mix, 0, value });

            block.changes = changes.data();
            block.numChanges = changes.size();
            buffer = noise;

            {
                std::unique_lock<std::mutex> exclusive (exclusion, std::defer_lock);

                if (restoreExcludesProcessing)
                    exclusive.lock();

                plugin->process (buffer, nullptr, block);
            }

            for (auto& channel : buffer)
            {
                channel.resize (static_cast<size_t> (block.numSamples));
                unusable += vst3test::countUnusableSamples (channel);
            }

            if (transport.playing)
                transport.quarterNotes += block.numSamples * transport.tempo / (60.0 * 48000.0);

            ++blocks;
        } });

    const auto restore = [&] (const std::vector<uint8_t>& state)
    {
        std::unique_lock<std::mutex> exclusive (exclusion, std::defer_lock);

        if (restoreExcludesProcessing)
            exclusive.lock();

        EXPECT_TRUE (plugin->restoreState (state));
    };



    for (int cycle = 0; cycle < 12 || blocks.load() < audioBlocksToReach; ++cycle)
    {
        {
            std::string error;
            auto editor = openEditor (*plugin, screen.display(), error);
            ASSERT_NE (editor, nullptr) << error;

            for (int step = 0; step < 8; ++step)
            {
                editor->idleFor (20ms);
                const auto value = ((cycle * 8 + step) % 11) / 10.0;
                mixToSend = value;

                if (vst3 != nullptr)
                    vst3->instance().controller->setParamNormalized (vst3test::mixId(), value);

                restore (states[static_cast<size_t> (step) % states.size()]);
                EXPECT_FALSE (std::isnan (savedMixPercent (format, *plugin))) << "the state saved holds Mix";
            }
        }

        // And with no editor open, where the framework's own thread runs its messages.
        restore (states[static_cast<size_t> (cycle) % states.size()]);
        std::this_thread::sleep_for (20ms);
    }

    running = false;
    audio.join();

    EXPECT_GE (blocks.load(), audioBlocksToReach);
    EXPECT_EQ (unusable.load(), 0);

    if (auto* clap = dynamic_cast<claphost::AnyPlugin*> (plugin.get()))
    {
        EXPECT_EQ (clap->instance().services.misplacedCalls.load(), 0) << "every host call on the thread CLAP gives it";
    }

    RecordProperty ("AudioBlocks", static_cast<int> (blocks.load()));
}

INSTANTIATE_TEST_SUITE_P (Formats, ThreadStressInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);

} // namespace formats
