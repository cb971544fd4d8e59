// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace anyhost
{

/** What a host tells a plug-in about its transport for one block, in musical terms. Each format's
    host turns it into its own wire form; a host that keeps a timeline moves it on by each block. */
struct Transport
{
    bool present = true; // false: the host tells nothing at all, as some do when stopped or offline
    bool playing = true;
    bool hasTempo = true;
    bool hasPosition = true;
    double tempo = 120.0; // beats (quarter notes) a minute
    double quarterNotes = 0.0; // the position at the block's first sample

    static Transport none()
    {
        Transport t;
        t.present = false;
        return t;
    }

    static Transport playingAt (double tempo, double quarterNotes)
    {
        Transport t;
        t.tempo = tempo;
        t.quarterNotes = quarterNotes;
        return t;
    }
};

} // namespace anyhost
