// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThreadSpy.h"
#include "PreparedProcessor.h"
#include "processor/ToviDrellAudioProcessor.h"
#include "BuiltModule.h"

#include <gtest/gtest.h>

#include <random>

using PreparedProcessor = inprocess::PreparedProcessor<ToviDrellAudioProcessor>;

using namespace Steinberg;

namespace
{
struct Scenario
{
    anyhost::Transport transport;
    bool changeMix = false;
};

/** Starting, stopping, jumping and tempo changes, as a session throws at a plug-in. */
std::vector<Scenario> transportStory (int blocks, double samplesPerBlock, double sampleRate)
{
    std::vector<Scenario> story;
    std::mt19937 random (5);
    anyhost::Transport t;

    for (int b = 0; b < blocks; ++b)
    {
        Scenario s;

        switch (b % 97)
        {
            case 10: t.playing = false; break;
            case 20: t.playing = true; break;
            case 30: t.quarterNotes = std::uniform_real_distribution<double> (-4.0, 400.0) (random); break;
            case 40: t.tempo = std::uniform_real_distribution<double> (5.0, 600.0) (random); break;
            case 50: t.hasTempo = false; break;
            case 60:
                t.hasTempo = true;
                t.hasPosition = false;
                break;
            case 70: t.hasPosition = true; break;
            case 80: s.changeMix = true; break;
            default: break;
        }

        s.transport = t;
        story.push_back (s);

        if (t.playing)
            t.quarterNotes += samplesPerBlock * t.tempo / (60.0 * sampleRate);
    }

    return story;
}
} // namespace

TEST (RealTime, TheModuleProcessesWithoutAllocatingOrWaiting)
{
    {
        auto instance = builtModule().createInstance();
        ASSERT_NE (instance, nullptr) << builtModule().error;
        auto& plugin = *instance;
        ASSERT_TRUE (plugin.prepare (48000.0, 512));

        const auto mixId = vst3test::mixId();
        const auto story = transportStory (2000, 512, 48000.0);
        std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.25f));

        // Parameter changes are built before the clock starts, as a host prepares them.
        std::vector<vst3host::ParameterChanges> changes (story.size());

        for (size_t b = 0; b < story.size(); ++b)
            if (story[b].changeMix)
                changes[b].add (mixId, 17, static_cast<double> (b % 100) / 100.0);

        long processCalls = 0, automatedBlocks = 0;
        AudioThreadSpy::arm();

        for (size_t b = 0; b < story.size(); ++b)
        {
            plugin.process (audio, nullptr, 512, story[b].transport, &changes[b]);
            ++processCalls;
            automatedBlocks += story[b].changeMix ? 1 : 0;
        }

        const auto counts = AudioThreadSpy::disarm();
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.waits, 0);

        // Only the framework locks, uncontended: its processor's callback lock once per call,
        // and the parameter's listener lock twice for each automated value it applies.
        EXPECT_GT (automatedBlocks, 0);
        EXPECT_EQ (counts.locks, processCalls + 2 * automatedBlocks);
    }
}

TEST (RealTime, TheProcessorItselfTakesNoLockAndAllocatesNothing)
{
    PreparedProcessor p;
    auto& head = p.head;
    auto buffer = inprocess::constantBuffer (4, 512, 0.25f);
    const auto story = transportStory (2000, 512, 48000.0);
    juce::RangedAudioParameter* mix = &p.processor.mixParameter;

    AudioThreadSpy::arm();

    for (const auto& s : story)
    {
        head.transport = s.transport;

        if (s.changeMix)
            mix->setValue (0.3f);

        p.process (buffer);
    }

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.waits, 0);
}

TEST (RealTime, ALongSessionStaysFiniteAndNeverAllocates)
{
    constexpr int maxBlockSize = 1024;
    auto plugin = builtModule().createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (48000.0, maxBlockSize));
    const auto mixId = vst3test::mixId();

    std::mt19937 random (100000);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::uniform_int_distribution<int> offset (0, maxBlockSize - 1);

    // Automation is made before the clock starts, as a host prepares it.
    std::vector<vst3host::ParameterChanges> automation (97);

    for (size_t i = 1; i < automation.size(); ++i)
        for (size_t p = 0; p <= i % 4; ++p)
            automation[i].add (mixId, offset (random), unit (random));

    std::vector<float> source (maxBlockSize);

    for (auto& s : source)
        s = static_cast<float> (unit (random) * 2.0 - 1.0);

    std::vector<std::vector<float>> audio (2, source);
    anyhost::Transport transport;
    long unusable = 0;

    AudioThreadSpy::arm();

    for (int block = 0; block < 100000; ++block)
    {
        const auto n = std::uniform_int_distribution<int> (0, maxBlockSize) (random);

        switch (random() % 32)
        {
            case 0: transport.playing = ! transport.playing; break;
            case 1: transport.quarterNotes = unit (random) * 1000.0 - 10.0; break;
            case 2: transport.tempo = unit (random) * 700.0 - 50.0; break;
            case 3: transport.hasTempo = ! transport.hasTempo; break;
            case 4: transport.hasPosition = ! transport.hasPosition; break;
            case 5: transport.present = ! transport.present; break;
            default: break;
        }

        for (auto& channel : audio)
            std::copy (source.begin(), source.end(), channel.begin());

        plugin->process (audio, nullptr, n, transport, &automation[random() % automation.size()]);

        for (const auto& channel : audio)
            for (int i = 0; i < n; ++i)
                unusable += (std::isfinite (channel[(size_t) i]) && std::fpclassify (channel[(size_t) i]) != FP_SUBNORMAL) ? 0 : 1;

        if (transport.playing)
            transport.quarterNotes += n * transport.tempo / (60.0 * 48000.0);
    }

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (unusable, 0);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.waits, 0);
}
