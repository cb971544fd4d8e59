// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThreadSpy.h"
#include "PreparedProcessor.h"
#include "processor/ToviDrellAudioProcessor.h"
#include "TransportStory.h"

#include <gtest/gtest.h>

using PreparedProcessor = inprocess::PreparedProcessor<ToviDrellAudioProcessor>;

TEST (RealTime, TheProcessorItselfTakesNoLockAndAllocatesNothing)
{
    PreparedProcessor p;
    auto& head = p.head;
    auto buffer = inprocess::constantBuffer (4, 512, 0.25f);
    const auto story = formats::transportStory (2000, 512, 48000.0, 0);
    // Through the base type, setValue stores the value without telling listeners, so blocks that
    // change Mix can also be held to zero locks.
    juce::RangedAudioParameter* mix = &p.processor.mixParameter;

    AudioThreadSpy::arm();

    for (const auto& block : story.blocks)
    {
        // Set before process, so that the block runs under its own transport. Copying the story's
        // blocks beforehand keeps their construction out of the counts.
        head.transport = block.transport;

        if (block.numChanges > 0)
            mix->setValue (0.3f);

        p.process (buffer);
    }

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.waits, 0);
}

