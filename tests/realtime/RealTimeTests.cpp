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

