// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

/** The pure pieces of the ducking effect: the envelope's shape over one beat,
    the depth that the Mix setting gives, and the tempo the transport may use.
    The editor draws the same shape that the processing applies.
*/
namespace DuckEnvelope
{
/** Phase where the raised-cosine fall ends and the hold begins. */
constexpr float fallEnd = 0.02f;

/** Phase where the hold ends and the exponential recovery begins. */
constexpr float holdEnd = 0.06f;

/** Rate of the recovery: the shape reaches e^-5.5 at the end of the beat. */
constexpr float recoveryRate = 5.5f;

constexpr double defaultTempo = 120.0;
constexpr double minimumTempo = 20.0;
constexpr double maximumTempo = 400.0;

/** Ramp length of the gain smoother, in seconds. */
constexpr double smoothingSeconds = 0.005;

constexpr double defaultSampleRate = 44100.0;

/** Far above any audio interface, and far below where the smoothing ramp's
        length in samples stops fitting an int. */
constexpr double maximumSampleRate = 10.0e6;

/** Ducking depth (0 to 1) for a Mix value on its 0 to 100 scale.
        A value that is not a number gives no ducking. */
float depthForMix (float mixPercent) noexcept;

/** The tempo a block runs at: a missing or unusable tempo gives 120 BPM,
        anything else is held to 20 to 400 BPM. */
double usableTempo (double bpm) noexcept;

/** The sample rate the effect runs at: a rate that is not a number, not above
        zero or above maximumSampleRate gives the default rate. */
double usableSampleRate (double rate) noexcept;
} // namespace DuckEnvelope

/** Depth of the dip as a fraction (0 to 1) at a beat phase (0 to 1), 1 being full ducking:
    the shape that the processing applies and the editor draws. */
float duckEnvelopeShape (float phase) noexcept;
