// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Transport.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace anyhost
{

/** A transport that takes effect from the first block starting at or after the given sample. */
struct TransportChange
{
    TransportChange (int at, Transport t) : atSample (at), transport (t) {}

    TransportChange (int at, bool playing, double tempo, double quarterNotes)
        : atSample (at), transport (Transport::playingAt (tempo, quarterNotes))
    {
        transport.playing = playing;
    }

    int atSample;
    Transport transport;
};

/** A host's timeline, block by block: the changes take effect in turn, and in between a playing
    transport moves on by each block, as a host that keeps one timeline for every plug-in gives it. */
class Timeline
{
public:
    Timeline (std::vector<TransportChange> changesIn, double sampleRateIn, Transport before = {})
        : changes (std::move (changesIn)), sampleRate (sampleRateIn), current (before)
    {
    }

    /** The transport of the block that starts at this sample; true when a change took effect here. */
    bool beginBlock (int start)
    {
        const auto first = next;

        while (next < changes.size() && changes[next].atSample <= start)
            current = changes[next++].transport;

        return next != first;
    }

    void endBlock (int numSamples)
    {
        // A host that tells a plug-in nothing still keeps its own timeline moving.
        if (current.playing && current.hasTempo && current.hasPosition)
            current.quarterNotes += numSamples * current.tempo / (60.0 * sampleRate);
    }

    const Transport& transport() const { return current; }
    bool started() const { return next > 0; }
    bool isEmpty() const { return changes.empty(); }

private:
    std::vector<TransportChange> changes;
    double sampleRate;
    size_t next = 0;
    Transport current;
};

} // namespace anyhost
