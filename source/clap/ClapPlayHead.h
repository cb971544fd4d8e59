// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ClapApi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The position the processor reads from a CLAP host's transport: only what the host's flags
    say it sent; nothing at all for a process call without a transport. */
std::optional<juce::AudioPlayHead::PositionInfo> positionFromClapTransport (const clap_event_transport* transport, double sampleRate);

/** The processor's play head during one process call. */
class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    void setTransport (const clap_event_transport* transport, double rate)
    {
        current = transport;
        sampleRate = rate;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (const auto position = positionFromClapTransport (current, sampleRate))
            return *position;

        return {};
    }

private:
    const clap_event_transport* current = nullptr;
    double sampleRate = 44100.0;
};
