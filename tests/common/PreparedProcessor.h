#pragma once

#include "TestPlayHead.h"
#include "processor/ToviDrellAudioProcessor.h"

/** A processor on a test play head, laid out and prepared as a host would. */
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0, const juce::AudioProcessor::BusesLayout* layout = nullptr)
    {
        if (layout != nullptr)
            layoutAccepted = processor.setBusesLayout (*layout);

        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, 512);
    }

    void process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    // Declared before the processor, which keeps a pointer to it.
    TestPlayHead head;
    ToviDrellAudioProcessor processor;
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
