// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace inprocess
{

/** A play head whose transport the caller sets field by field. */
struct ScriptedPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);

        if (hasTempo)
            info.setBpm (bpm);

        if (hasPosition)
            info.setPpqPosition (ppq);

        return info;
    }

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;
    bool hasTempo = true;
    bool hasPosition = true;
};

} // namespace inprocess
