// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "FlatLookAndFeel.h"
#include "Palette.h"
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

    //==============================================================================
    // Public only for the snapshot tool and the tests; a host never calls these.

    /** One tick of the 30 Hz refresh (follows the processor's published values); tests step it by hand. */
    void timerCallback() override;

    /** Sets what the meter and the cursor show, for pictures of the drawing. */
    void setDisplayedValues (float gainReduction, float phase) noexcept;

    /** The meter's value after smoothing, to check the refresh against its sequence. */
    float getDisplayedGainReduction() const noexcept { return smoothedGainReduction; }

    /** The cursor's phase as the refresh took it from the processor. */
    float getCursorPhase() const noexcept { return cursorPhase; }

    /** The knob, to check its style and bounds and to turn it as a user would. */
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

    // The title's font and the widths of its two words never change: measured once, not per paint.
    const juce::Font titleFont = EditorType::makeFont (EditorType::title);
    const int titleFirstWordWidth, titleSecondWordWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToviDrellAudioProcessorEditor)
};
