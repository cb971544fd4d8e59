// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the parts of the Mix knob go inside the box the slider gives. */
struct KnobGeometry
{
    juce::Rectangle<float> body;
    juce::Rectangle<float> face;
    juce::Point<float> centre;
    float radius;
    float angle;
    juce::Point<float> pointerStart;
    juce::Point<float> pointerEnd;
};

KnobGeometry computeKnobGeometry (int x, int y, int width, int height,
                                  float sliderPosProportional,
                                  float rotaryStartAngle, float rotaryEndAngle) noexcept;

//==============================================================================
/** Draws the Mix knob as a shaded disc with a glowing pointer, and gives
    tooltips no area; everything else keeps the framework's dark scheme.
*/
class FlatLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    FlatLookAndFeel();
    ~FlatLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatLookAndFeel)
};
