// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ScriptedPlayHead.h"

namespace inprocess
{

/** A processor on a scripted play head, laid out and prepared as a host would. */
template <typename Processor>
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0,
                                const juce::AudioProcessor::BusesLayout* layout = nullptr,
                                int maxBlockSize = 512)
    {
        if (layout != nullptr)
            layoutAccepted = processor.setBusesLayout (*layout);

        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, maxBlockSize);
    }

    void process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    // Declared before the processor, which keeps a pointer to it.
    ScriptedPlayHead head;
    Processor processor;
    juce::MidiBuffer midi;
    bool layoutAccepted = true;
};

/** A buffer with every sample set to one value. */
inline juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);

    return buffer;
}

} // namespace inprocess
