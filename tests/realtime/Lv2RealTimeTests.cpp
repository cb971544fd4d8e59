// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThreadSpy.h"
#include "Lv2Fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
/** A session's blocks: what the host sends in each, built before the clock starts. */
struct Block
{
    bool sendsPosition = false;
    lv2host::TimePosition position;
    bool automatesMix = false;
    lv2host::ParameterPoint mix {};
};

std::vector<Block> lv2Story (int blocks, int samplesPerBlock, double sampleRate)
{
    std::vector<Block> story;
    std::mt19937 random (5);
    bool playing = true;
    double tempo = 120.0, quarterNotes = 0.0;
    const auto mixUrid = lv2test::urids().map (lv2test::mixUri());

    for (int b = 0; b < blocks; ++b)
    {
        Block s;
        s.sendsPosition = b == 0;

        switch (b % 97)
        {
            case 10:
                playing = false;
                s.sendsPosition = true;
                break;
            case 20:
                playing = true;
                s.sendsPosition = true;
                break;
            case 30:
                quarterNotes = std::uniform_real_distribution<double> (-4.0, 400.0) (random);
                s.sendsPosition = true;
                break;
            case 40:
                tempo = std::uniform_real_distribution<double> (5.0, 600.0) (random);
                s.sendsPosition = true;
                break;
            case 80:
                s.automatesMix = true;
                s.mix = { mixUrid, static_cast<float> (b % 100), 17 };
                break;
            default: break;
        }

        s.position = lv2host::TimePosition::atQuarterNote (quarterNotes, tempo, playing ? 1.0 : 0.0);
        story.push_back (s);

        if (playing)
            quarterNotes += samplesPerBlock * tempo / (60.0 * sampleRate);
    }

    return story;
}
} // namespace

TEST (RealTime, TheLv2PluginRunsWithoutAllocatingOrWaiting)
{
    auto instance = lv2test::createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);

    const auto story = lv2Story (2000, 512, 48000.0);
    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.25f));
    long runs = 0, automatedBlocks = 0;

    AudioThreadSpy::arm();

    for (const auto& s : story)
    {
        instance->run (audio, nullptr, 512, s.sendsPosition ? &s.position : nullptr, s.automatesMix ? &s.mix : nullptr,
                       s.automatesMix ? 1 : 0);
        ++runs;
        automatedBlocks += s.automatesMix ? 1 : 0;
    }

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.waits, 0);

    // Only the framework locks, uncontended: its processor's callback lock once per run,
    // and the parameter's listener lock twice for each automated value it applies.
    EXPECT_GT (automatedBlocks, 0);
    EXPECT_EQ (counts.locks, runs + 2 * automatedBlocks);

    for (const auto& channel : audio)
        for (auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
}

TEST (StateAllocation, AnLv2StateWithAHugeByteCountAllocatesOnlyWhatItsTextHolds)
{
    auto reference = lv2test::createInstance();
    ASSERT_NE (reference, nullptr);
    lv2test::setMix (*reference, 62.5);
    const auto good = reference->saveState();
    const auto text = lv2test::stateText (good);
    ASSERT_NE (text.find ('.'), std::string::npos) << good;

    for (const auto* count : { "2000000000", "-5", "99999999999999999999999" })
    {
        const auto damaged = lv2test::withStateLiteral (good, std::string ("\"") + count + text.substr (text.find ('.')) + "\"");
        ASSERT_NE (damaged, good);

        auto instance = lv2test::createInstance();
        ASSERT_NE (instance, nullptr);

        AudioThreadSpy::arm();
        instance->restoreState (damaged);
        const auto counts = AudioThreadSpy::disarm();

        // The state is a few hundred bytes; the host's parsing of it takes more than the plug-in.
        EXPECT_LE (counts.largestAllocation, 65536u) << count;
    }
}
