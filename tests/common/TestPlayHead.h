/*
 * Answers each position query from plain fields, so a test's change shows at the next call.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A play head whose transport a test sets directly. */
struct TestPlayHead final : juce::AudioPlayHead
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
    /* With either flag false, its value reads as an empty Optional, not as zero. */
    bool hasTempo = true;
    bool hasPosition = true;
};
