// SPDX-License-Identifier: AGPL-3.0-or-later
#include "DuckEnvelope.h"

#include <algorithm>
#include <cmath>

float duckEnvelopeShape (float phase) noexcept
{
    using namespace DuckEnvelope;
    constexpr float pi = 3.1415927f;

    if (phase < fallEnd)
        return (1.0f - std::cos ((phase / fallEnd) * pi)) * 0.5f;

    if (phase < holdEnd)
        return 1.0f;

    // The recovery spans the 0.94 of the beat after the hold.
    return std::exp ((((phase - fallEnd) - 0.04f) / 0.94f) * -recoveryRate);
}

namespace DuckEnvelope
{
float depthForMix (float mixPercent) noexcept
{
    const auto fraction = mixPercent / 100.0f;

    // Written so that NaN lands on 0 rather than passing through a clamp.
    if (! (fraction > 0.0f))
        return 0.0f;

    return std::pow (std::min (fraction, 1.0f), 0.7f);
}

double usableTempo (double bpm) noexcept
{
    if (std::isnan (bpm))
        return defaultTempo;

    return std::clamp (bpm, minimumTempo, maximumTempo);
}

double usableSampleRate (double rate) noexcept
{
    return rate > 0.0 && rate <= maximumSampleRate ? rate : defaultSampleRate;
}
} // namespace DuckEnvelope
