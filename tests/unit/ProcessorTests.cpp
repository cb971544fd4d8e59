// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PreparedProcessor.h"
#include "processor/ToviDrellAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using PreparedProcessor = inprocess::PreparedProcessor<ToviDrellAudioProcessor>;

TEST (Processor, AnswersHostQuestionsWithConstants)
{
    ToviDrellAudioProcessor p;
    EXPECT_EQ (p.getName(), "ToviDrell");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (3);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");

    EXPECT_EQ (p.displayPhase.load(), 1.0f);
    EXPECT_EQ (p.displayGainReduction.load(), 0.0f);

    auto* mix = dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter (ID::mix));
    ASSERT_NE (mix, nullptr);
    EXPECT_EQ (mix->getName (100), "Mix");
    EXPECT_EQ (mix->getLabel(), "%");
    EXPECT_EQ (mix->range.start, 0.0f);
    EXPECT_EQ (mix->range.end, 100.0f);
    EXPECT_FLOAT_EQ (mix->range.interval, 0.1f);
    EXPECT_EQ (mix->get(), 100.0f);
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

// What only the editor can see through the module: the published values and
// the channels the host never reads back.
TEST (Processor, PublishesTheLargestReductionAndThePhase)
{
    PreparedProcessor p;
    auto buffer = inprocess::constantBuffer (2, 512, 0.0f);
    float published[3] {};

    for (int block = 0; block < 3; ++block)
    {
        p.head.transport.quarterNotes = block * 512.0 / 24000.0;
        p.process (buffer);
        published[block] = p.processor.displayGainReduction.load();
    }

    EXPECT_NEAR (published[0], 0.65f, 0.01f);
    EXPECT_EQ (published[1], 1.0f);
    EXPECT_EQ (published[2], 1.0f);
    EXPECT_NEAR (p.processor.displayPhase.load(), 1536.0f / 24000.0f, 1.0e-5f);

    // An empty block publishes no reduction and leaves the phase where it was.
    juce::AudioBuffer<float> empty (2, 0);
    p.process (empty);
    EXPECT_EQ (p.processor.displayGainReduction.load(), 0.0f);
    EXPECT_NEAR (p.processor.displayPhase.load(), 1536.0f / 24000.0f, 1.0e-5f);
}

TEST (Processor, RestsAtPhaseOneWithTheTransportStopped)
{
    PreparedProcessor p;
    p.head.transport.playing = false;
    auto buffer = inprocess::constantBuffer (2, 512, 0.0f);

    for (int block = 0; block < 4; ++block)
        p.process (buffer);

    EXPECT_EQ (p.processor.displayPhase.load(), 1.0f);
    EXPECT_NEAR (p.processor.displayGainReduction.load(), 0.0040868f, 1.0e-6f);
}

TEST (Processor, SilencesChannelsBeyondTheOutputs)
{
    struct Case
    {
        int mainChannels;
        int sidechainChannels;
    };
    const Case cases[] { { 2, 2 }, { 1, 2 }, { 1, 1 }, { 2, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mainChannels * 10 + c.sidechainChannels);
        const auto set = [] (int n)
        { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (c.mainChannels), set (c.sidechainChannels));
        layout.outputBuses.add (set (c.mainChannels));
        PreparedProcessor p (48000.0, &layout);
        ASSERT_TRUE (p.layoutAccepted);

        const auto total = c.mainChannels + c.sidechainChannels;
        auto buffer = inprocess::constantBuffer (total, 512, 1.0f);
        p.process (buffer);

        for (int ch = 0; ch < c.mainChannels; ++ch)
            EXPECT_NEAR (buffer.getSample (ch, 240), 0.855f, 0.0005f) << ch;

        for (int ch = c.mainChannels; ch < total; ++ch)
            EXPECT_EQ (buffer.findMinMax (ch, 0, 512), juce::Range<float> (0.0f, 0.0f)) << ch;
    }
}

TEST (Processor, RefusesLayoutsItCannotServe)
{
    ToviDrellAudioProcessor p;
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, side, out;
        bool ok;
    };
    const Case cases[] {
        { Set::stereo(), Set::disabled(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::disabled(), Set::create5point1(), false },
        { Set::discreteChannels (2), Set::disabled(), Set::discreteChannels (2), false },
        { Set::stereo(), Set::createLCR(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in, c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " / " << c.side.getDescription();
    }
}

TEST (Processor, AnUnusableSampleRateRunsAtTheDefaultRate)
{
    const double rates[] { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           1.0e12, 7.5e305, std::numeric_limits<double>::max() };

    PreparedProcessor reference (44100.0);
    auto expected = inprocess::constantBuffer (2, 512, 1.0f);
    reference.process (expected);

    for (auto rate : rates)
    {
        SCOPED_TRACE (rate);
        PreparedProcessor p (rate);
        auto buffer = inprocess::constantBuffer (2, 512, 1.0f);
        p.process (buffer);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (0, i), expected.getSample (0, i)) << i;

        EXPECT_TRUE (std::isfinite (p.processor.displayGainReduction.load()));
        EXPECT_TRUE (std::isfinite (p.processor.displayPhase.load()));
    }
}
