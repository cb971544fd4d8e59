// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThreadSpy.h"
#include "ClapFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
/** A session's blocks: the transport and the events of each, built before the clock starts. */
struct Block
{
    anyhost::Transport transport;
    std::unique_ptr<claphost::InputEvents> events;
    bool automatesMix = false;
};

// One transport carries over from block to block, so a stop, a jump or a new tempo lasts until a
// later block changes it. The fixed seed repeats the same draws on each run.
std::vector<Block> clapStory (int blocks, int samplesPerBlock, double sampleRate)
{
    std::vector<Block> story;
    std::mt19937 random (5);
    anyhost::Transport t;

    for (int b = 0; b < blocks; ++b)
    {
        Block s;
        s.events = std::make_unique<claphost::InputEvents>();

        switch (b % 97)
        {
            case 10: t.playing = false; break;
            case 20: t.playing = true; break;
            case 30: t.quarterNotes = std::uniform_real_distribution<double> (-4.0, 400.0) (random); break;
            case 40: t.tempo = std::uniform_real_distribution<double> (5.0, 600.0) (random); break;
            case 80:
                s.automatesMix = true;
                // Dividing by 100.0 keeps the fraction: block 80 sends 0.80 and block 177 sends
                // 0.77, so each event brings a new value.
                s.events->addParamValue (claptest::mixId(), (b % 100) / 100.0, 17);
                break;
            default: break;
        }

        s.transport = t;
        // Cleared on the copy only: after a block without a transport, such as 50 or 261, the next
        // one carries on from the advanced position.
        s.transport.present = b % 211 != 50;
        story.push_back (std::move (s));

        // Added after the copy, so a block states the position at its start. At 120 bpm, 512
        // samples at 48000 Hz add about 0.0213 quarter notes.
        if (t.playing)
            t.quarterNotes += samplesPerBlock * t.tempo / (60.0 * sampleRate);
    }

    return story;
}
} // namespace

TEST (RealTime, TheClapRunsWithoutAllocatingOrWaitingFromItsFirstBlockOn)
{
    auto instance = claptest::preparedInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);

    const auto story = clapStory (2000, 512, 48000.0);
    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.25f));
    claphost::OutputEvents out (1024);
    long accepted = 0, automatedBlocks = 0;

    // The story, the audio and the output list are built before this, or their own allocations
    // would be counted.
    AudioThreadSpy::arm();

    for (const auto& s : story)
    {
        accepted += instance->process (audio, nullptr, 512, s.transport, s.events.get(), &out) == CLAP_PROCESS_CONTINUE ? 1 : 0;
        out.clear();
        automatedBlocks += s.automatesMix ? 1 : 0;
    }

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (counts.allocations, 0) << "largest: " << counts.largestAllocation << " bytes";
    EXPECT_EQ (counts.waits, 0);

    // Only the framework locks, uncontended: the parameter's listener lock twice for each
    // automated value it applies (the wrapper takes no callback lock).
    EXPECT_GT (automatedBlocks, 0);
    // Of 2000 blocks, 20 are automated (80, 177 and so on up to 1923), so 40 locks are expected.
    EXPECT_EQ (counts.locks, 2 * automatedBlocks);
    EXPECT_EQ (accepted, 2000) << "every block processed and the plug-in asks to go on";

    for (const auto& channel : audio)
        for (auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
}
