// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapPlayHead.h"

#include <cmath>

namespace
{
// Turns a CLAP transport into JUCE's position info, leaving unset what the flags do not vouch for.
// CLAP sends times as fixed-point integers, so these helpers divide by the factor as doubles to
// keep the fraction: one and a half times the factor gives 1.5.
double beats (clap_beattime time) { return static_cast<double> (time) / static_cast<double> (CLAP_BEATTIME_FACTOR); }
double seconds (clap_sectime time) { return static_cast<double> (time) / static_cast<double> (CLAP_SECTIME_FACTOR); }
} // namespace

std::optional<juce::AudioPlayHead::PositionInfo> positionFromClapTransport (const clap_event_transport* transport, double sampleRate)
{
    if (transport == nullptr)
        return std::nullopt;

    const auto& t = *transport;
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying ((t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((t.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    if ((t.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
        info.setBpm (t.tempo);

    if ((t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { t.tsig_num, t.tsig_denom });

    if ((t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        info.setPpqPosition (beats (t.song_pos_beats));
        info.setPpqPositionOfLastBarStart (beats (t.bar_start));
        info.setBarCount (t.bar_number);

        // Loop points are read in beats, so they need the beats timeline as well as an active
        // loop.
        if ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { beats (t.loop_start_beats), beats (t.loop_end_beats) });
    }

    if ((t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const auto time = seconds (t.song_pos_seconds);
        info.setTimeInSeconds (time);

        // Without a positive rate the sample position stays unset. Rounding to the nearest keeps a
        // product just below a whole number from losing a sample: 1.5 s at 44100 gives 66150.
        if (sampleRate > 0.0)
            info.setTimeInSamples (static_cast<int64_t> (std::llround (time * sampleRate)));
    }

    return info;
}
