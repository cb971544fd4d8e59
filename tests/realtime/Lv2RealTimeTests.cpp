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

TEST (RealTime, TheLv2PluginRunsWithoutAllocatingLockingOrWaiting)
{
    // A host that bounds its runs, and one that does not: its runs go through the plug-in in slices.
    lv2host::BlockLengthOptions unbounded;
    unbounded.givesOptions = false;
    unbounded.bounded = false;

    struct Case
    {
        const char* what;
        lv2host::BlockLengthOptions options;
        int runLength;
    };

    for (const auto& c : { Case { "runs of at most the maximum", {}, 512 }, Case { "unbounded runs, three slices each", unbounded, 3 * 4096 } })
    {
        lv2host::PluginInstance instance (lv2test::world(), lv2test::urids(), lv2test::plugin(), 48000.0, c.runLength, c.options);
        ASSERT_TRUE (instance.isValid()) << c.what;

        const auto story = lv2Story (c.runLength == 512 ? 2000 : 250, c.runLength, 48000.0);
        std::vector<std::vector<float>> audio (2, std::vector<float> (static_cast<size_t> (c.runLength), 0.25f));
        long automatedBlocks = 0;

        AudioThreadSpy::arm();

        for (const auto& s : story)
        {
            instance.run (audio, nullptr, c.runLength, s.sendsPosition ? &s.position : nullptr, s.automatesMix ? &s.mix : nullptr,
                          s.automatesMix ? 1 : 0);
            automatedBlocks += s.automatesMix ? 1 : 0;
        }

        const auto counts = AudioThreadSpy::disarm();
        EXPECT_EQ (counts.allocations, 0) << c.what;
        EXPECT_EQ (counts.waits, 0) << c.what;

        // The run itself takes no lock. A parameter value the host sets goes through the framework's
        // parameter, which tells its listeners under their own lock (the parameter's and the
        // processor's, uncontended): that is all.
        EXPECT_GT (automatedBlocks, 0) << c.what;
        EXPECT_EQ (counts.locks, 2 * automatedBlocks) << c.what;

        for (const auto& channel : audio)
            for (auto sample : channel)
                ASSERT_TRUE (std::isfinite (sample)) << c.what;
    }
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
