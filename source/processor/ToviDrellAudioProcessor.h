// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "BeatCrossings.h"
#include "DuckEnvelope.h"
#include "ParameterIDs.h"
#include "clap/RestoredStateAnswer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** One instance of the effect: ducks the main channels on every quarter note of
    the host's transport, with "mix" setting how deep the dip goes.
*/
class ToviDrellAudioProcessor final : public juce::AudioProcessor,
                                      public RestoredStateAnswer
{
public:
    //==============================================================================
    ToviDrellAudioProcessor();
    ~ToviDrellAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** False after a restore that refused its state (and kept Mix as it was), so that a CLAP
        host can tell the user the saved setting did not come back. */
    bool lastStateWasRestored() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static BusesProperties busesFor (WrapperType wrapper);

    /** Owns Mix and the state tree that the host saves. */
    juce::AudioProcessorValueTreeState parameters;

    /** Mix, looked up once: the audio thread reads it, the editor's knob and the host set it. */
    juce::AudioParameterFloat& mixParameter;

private:
    //==============================================================================
    float beatPhase = 1.0f;
    BeatCrossings beatCrossings;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
    double currentSampleRate = DuckEnvelope::defaultSampleRate;
    std::atomic<bool> stateRestored { true };

public:
    //==============================================================================
    /** Published at the end of every block for the editor's meter and cursor. */
    std::atomic<float> displayPhase { 1.0f };
    std::atomic<float> displayGainReduction { 0.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToviDrellAudioProcessor)
};
