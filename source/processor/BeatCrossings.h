// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cmath>

/** Which samples of the host's blocks reach a new whole beat of its transport.

    Within a block each sample's beat is held against the last sample's, both worked out the same
    way. From one block to the next, while the transport rolls on (the block starts within a tick
    of where the last one ended), a beat counts once: a host that rounds its positions to its tick
    grid may start a block a little behind the last one's end, onto a beat that has counted, or a
    little ahead, past one that has not, which then counts at the block's first sample. After a
    stop or a move, a block counts the beat it starts on only when it starts exactly there.
*/
class BeatCrossings
{
public:
    /** Hosts round their positions to a tick grid, as coarse as 1/24 of a beat. */
    static constexpr double coarsestTick = 1.0 / 24.0;

    /** At each block: whether its beats count (the transport plays and says where it is), its
        first sample's position and the beats a sample moves on. */
    void beginBlock (bool beatsCount, double position, double beatsPerSample) noexcept
    {
        const auto rollsOn = counting && beatsCount && std::abs (position - expectedPosition) < coarsestTick;

        if (beatsCount && ! rollsOn)
            lastBeat = std::floor (position - beatsPerSample);

        counting = beatsCount;
        blockPosition = position;
        increment = beatsPerSample;
    }

    /** True when sample i of the block reaches a beat that has not counted yet. */
    bool reachesNewBeat (int i) noexcept
    {
        if (! counting)
            return false;

        const auto beat = std::floor (i * increment + blockPosition);

        if (beat <= lastBeat)
            return false;

        lastBeat = beat;
        return true;
    }

    void endBlock (int numSamples) noexcept { expectedPosition = blockPosition + numSamples * increment; }

    /** Forgets the transport: the next block that counts beats starts afresh. */
    void reset() noexcept { counting = false; }

private:
    bool counting = false;
    double lastBeat = 0.0, blockPosition = 0.0, increment = 0.0, expectedPosition = 0.0;
};
