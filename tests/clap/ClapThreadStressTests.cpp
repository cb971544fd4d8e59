// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapFixture.h"
#include "Vst3Fixture.h"

// After the test framework: Xlib defines macros such as None.
#include "ClapEditorWindow.h"

#include <atomic>
#include <random>
#include <thread>

// What a CLAP host does at once: its audio thread processes with a restless transport and
// sends the Mix changes asked for as value events, while its main thread saves and loads
// state, asks for Mix changes, and opens, serves and closes the editor again and again,
// through its descriptors. The framework's own message thread runs whenever no editor is
// open. Built with ThreadSanitizer, this test must end without a race report.

namespace claptest
{
namespace
{
    using namespace std::chrono_literals;

    constexpr uint32_t maxBlockSize = 1024;
} // namespace

TEST (ClapThreadStress, AudioEditorAndStateThreadsWorkAtOnceAsInAHost)
{
    x11host::DisplayConnection x11;
    ASSERT_NE (x11.display, nullptr) << "the editor needs an X display";

    auto instance = preparedInstance (48000.0, maxBlockSize);
    ASSERT_NE (instance, nullptr);
    const auto mix = mixId();

    std::vector<std::vector<uint8_t>> states;
    {
        auto source = createInstance();
        for (double percent : { 10.0, 55.5, 100.0 })
        {
            setMix (*source, percent);
            states.push_back (source->saveState());
        }
    }

    std::atomic<bool> running { true };
    std::atomic<double> mixToSend { -1.0 };
    std::atomic<long> blocks { 0 }, unusable { 0 };

    std::thread audio ([&]
                       {
        std::mt19937 r (3);
        auto noise = vst3test::noiseBlock (r, 2, maxBlockSize);
        std::vector<std::vector<float>> buffer;
        Transport transport;
        claphost::InputEvents events;
        events.reserve (4);
        claphost::OutputEvents out;

        while (running.load())
        {
            const auto n = std::uniform_int_distribution<uint32_t> (1, maxBlockSize) (r);

            switch (r() % 64)
            {
                case 0: transport.playing = ! transport.playing; break;
                case 1: transport.quarterNotes = std::uniform_real_distribution<double> (0.0, 500.0) (r); break;
                case 2: transport.tempo = std::uniform_real_distribution<double> (30.0, 300.0) (r); break;
                case 3: transport.present = ! transport.present; break;
                default: break;
            }

            events.clear();
            if (const auto value = mixToSend.exchange (-1.0); value >= 0.0)
                events.addParamValue (mix, value, static_cast<uint32_t> (r() % n));

            buffer = noise;
            instance->process (buffer, nullptr, n, transport, &events, &out);
            out.clear();

            for (auto& channel : buffer)
            {
                channel.resize (n);
                unusable += vst3test::countUnusableSamples (channel);
            }

            if (transport.playing)
                transport.quarterNotes += n * transport.tempo / (60.0 * 48000.0);

            ++blocks;
        } });

    for (int cycle = 0; cycle < 12; ++cycle)
    {
        {
            ClapEditorWindow editor (x11.display, *instance, 1.0);
            ASSERT_TRUE (editor.created);
            EXPECT_TRUE (editor.shown);

            for (int step = 0; step < 8; ++step)
            {
                instance->runMainLoop (20ms);
                mixToSend = ((cycle * 8 + step) % 11) / 10.0;
                EXPECT_TRUE (instance->loadState (states[static_cast<size_t> (step) % states.size()]));
                EXPECT_FALSE (instance->saveState().empty());
            }
        }

        // And with no editor open, where the framework's own thread runs its messages.
        EXPECT_TRUE (instance->loadState (states[static_cast<size_t> (cycle) % states.size()]));
        std::this_thread::sleep_for (20ms);
    }

    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (unusable.load(), 0);
    EXPECT_EQ (instance->services.misplacedCalls.load(), 0);
    RecordProperty ("AudioBlocks", (int) blocks.load());
}

} // namespace claptest
