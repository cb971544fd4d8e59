// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Plugin.h"

#include <random>
#include <vector>

namespace formats
{

/** Starting, stopping, jumping, tempo changes and missing fields, as a session throws at a
    plug-in, and a Mix change now and then; made before the clock starts. */
struct Story
{
    // Each entry with numChanges set points into mixChanges, so the two vectors must stay
    // together: in a copied Story the pointers still lead to the original's points.
    std::vector<anyhost::Block> blocks;
    std::vector<anyhost::ParameterPoint> mixChanges;
};

inline Story transportStory (int blocks, int samplesPerBlock, double sampleRate, int mix)
{
    Story story;
    story.blocks.reserve (static_cast<size_t> (blocks));
    // One block adds at most one point, so this capacity is never outgrown; a reallocation would
    // leave the earlier blocks' changes pointers dangling.
    story.mixChanges.reserve (static_cast<size_t> (blocks));
    std::mt19937 random (5);
    anyhost::Transport t;

    for (int b = 0; b < blocks; ++b)
    {
        anyhost::Block block;
        block.numSamples = samplesPerBlock;

        // The pattern repeats every 97 blocks, and t carries each change on until a later case
        // undoes it.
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
            case 80:
                story.mixChanges.push_back ({ mix, 17, static_cast<double> (b % 100) / 100.0 });
                block.changes = &story.mixChanges.back();
                block.numChanges = 1;
                break;
            default: break;
        }

        block.transport = t;
        // Set on the block's copy only, so the transport is missing for single blocks: 50, 261,
        // 472.
        block.transport.present = b % 211 != 50;
        story.blocks.push_back (block);

        // Advanced after the push, so a block carries the position at its start. 480 samples at
        // 120 BPM and 48 kHz add 0.02 quarter notes.
        if (t.playing)
            t.quarterNotes += samplesPerBlock * t.tempo / (60.0 * sampleRate);
    }

    return story;
}

} // namespace formats
