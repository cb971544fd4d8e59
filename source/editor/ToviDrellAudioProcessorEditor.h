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

    /** The knob's component ID, by which it can be found among the editor's children. */
    static constexpr const char* mixKnobID = "mix";

private:
    /** One tick of the 30 Hz refresh: follows the processor's published values. */
    void timerCallback() override;

    // The snapshot tool and the tests step the refresh and set what it shows through this,
    // to draw and check exact states; a host has no way to it.
    friend struct EditorAccess;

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
