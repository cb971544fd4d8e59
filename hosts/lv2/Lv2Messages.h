// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The messages an LV2 host and a plug-in exchange on the plug-in's atom ports: the transport's
// time position and parameter requests and changes, in LV2's time and patch vocabularies.

#include "Lv2World.h"
#include "Transport.h"

#include <lv2/atom/atom.h>

#include <cstdint>
#include <memory>

namespace lv2host
{

/** What a host tells the plug-in about its transport, in LV2's time vocabulary. */
struct TimePosition
{
    double speed = 1.0; // 0 when stopped
    double beatsPerMinute = 120.0;
    int64_t frame = 0;
    bool sendsFrame = true; // some hosts leave time:frame out

    /** Which fields carry the position: hosts differ. */
    enum class Fields
    {
        barAndBarBeat, // Ardour and jalv: time:bar and time:barBeat
        runningBeat, // time:beat alone, the running beat as the LV2 vocabulary defines it
        carla, // Carla: time:bar, time:barBeat, and time:beat as the whole beat within the bar
        frameAndSpeed, // Audacity: time:frame and time:speed alone, no tempo, bar or beat
        qtractor // Qtractor: bar, the running beat at the bar's start as barBeat, the whole beat in the bar from 1 as beat
    };

    Fields fields = Fields::barAndBarBeat;
    int64_t bar = 0;
    double barBeat = 0.0;
    double beat = 0.0;
    int32_t beatUnit = 4;
    double beatsPerBar = 4.0;

    /** A position in quarter notes, for a bar of beatsPerBar beats of beatUnit. */
    static TimePosition atQuarterNote (double quarterNotes, double beatsPerMinute, double speed = 1.0,
                                       int32_t beatUnit = 4, double beatsPerBar = 4.0);

    /** The time position for a host's transport: speed 1 playing and 0 stopped. LV2 hosts send
        the tempo and the position together, so a transport without them is sent with them as it holds them. */
    static TimePosition of (const anyhost::Transport& transport, int32_t beatUnit = 4, double beatsPerBar = 4.0)
    {
        return atQuarterNote (transport.quarterNotes, transport.tempo, transport.playing ? 1.0 : 0.0, beatUnit, beatsPerBar);
    }
};

/** A parameter change: a patch:Set of one property to a float, at a frame of the block. */
struct ParameterPoint
{
    LV2_URID property;
    float value;
    uint32_t frame = 0;
};

/** The URIDs of the atom, patch and time terms a host uses, and a forge to write them with. */
struct Vocabulary
{
    explicit Vocabulary (UridMap& map);
    ~Vocabulary();

    Vocabulary (const Vocabulary&) = delete;
    Vocabulary& operator= (const Vocabulary&) = delete;

    const LV2_URID atomFloat, atomDouble, atomInt, atomLong, atomUrid, atomObject, atomBlank, atomSequence, atomChunk;
    const LV2_URID patchSet, patchGet, patchSubject, patchProperty, patchValue;
    const LV2_URID timePosition, timeFrame, timeSpeed, timeBar, timeBarBeat, timeBeat, timeBeatUnit, timeBeatsPerBar,
        timeBeatsPerMinute;

    struct Forge; // LV2's forge, whose header stays out of the host's
    const std::unique_ptr<Forge> forge;
};

/** Writes one run's atom input: a sequence of messages at their frames, in the order written. */
class MessageWriter
{
public:
    MessageWriter (Vocabulary& vocabulary, uint8_t* buffer, size_t size);
    ~MessageWriter(); // closes the sequence

    void timePosition (const TimePosition& position);
    void patchGet (LV2_URID property, LV2_URID subject); // 0: left out
    void patchSet (const ParameterPoint& point);

    MessageWriter (const MessageWriter&) = delete;
    MessageWriter& operator= (const MessageWriter&) = delete;

private:
    void musicalPosition (const TimePosition& position);

    Vocabulary& ids; // its forge holds the open sequence: one writer at a time
};

/** Calls back with each patch:Set of a float or double to a URID property in an atom output. */
using PatchSetCallback = void (*) (void* context, LV2_URID property, float value);
void readPatchSets (const Vocabulary& ids, const uint8_t* atomOutput, PatchSetCallback callback, void* context);

} // namespace lv2host
