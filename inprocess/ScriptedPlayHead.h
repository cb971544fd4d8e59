// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace inprocess
{

/** A play head that tells the processor the transport the caller sets, as the hosts tell it in
    each format's own form; a transport that is not present gives no position at all. */
struct ScriptedPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! transport.present)
            return {};

        PositionInfo info;
        info.setIsPlaying (transport.playing);

        if (transport.hasTempo)
            info.setBpm (transport.tempo);

        if (transport.hasPosition)
            info.setPpqPosition (transport.quarterNotes);

        return info;
    }

    anyhost::Transport transport;
};

} // namespace inprocess
