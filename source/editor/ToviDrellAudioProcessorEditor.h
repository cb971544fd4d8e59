#pragma once

#include "FlatLookAndFeel.h"
#include "processor/ToviDrellAudioProcessor.h"

/** The fixed 500 x 270 window: the Mix knob, the envelope drawing with its
    cursor and the gain-reduction meter, repainted 30 times a second.
*/
class ToviDrellAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                            private juce::Timer
{
public:
    explicit ToviDrellAudioProcessorEditor (ToviDrellAudioProcessor& owner);
    ~ToviDrellAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One tick of the 30 Hz refresh: follows the processor's published values. */
    void timerCallback() override;

    //==============================================================================
    /** What the meter and the cursor show; for pictures and checks of the drawing. */
    void setDisplayedValues (float gainReduction, float phase) noexcept;
    float getDisplayedGainReduction() const noexcept { return smoothedGainReduction; }
    float getCursorPhase() const noexcept { return cursorPhase; }

    juce::Slider& getMixKnob() noexcept { return mixKnob; }

private:
    //==============================================================================
    // Declared so that the attachment goes before the knob, and the knob before
    // the look-and-feel it draws with.
    ToviDrellAudioProcessor& processorRef;
    std::unique_ptr<FlatLookAndFeel> flatLookAndFeel;
    juce::Slider mixKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;

    float smoothedGainReduction = 0.0f;
    float cursorPhase = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToviDrellAudioProcessorEditor)
};
