// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ToviDrellAudioProcessorEditor.h"

#include "EditorLayout.h"
#include "EditorPainting.h"
#include "Palette.h"

#include <cmath>

namespace
{
// Shows the plug-in's window: one knob as a live child component, and everything else painted by
// hand. A timer copies the processor's display values into smoothedGainReduction and cursorPhase
// and asks for a repaint; paint() then draws from those copies. resized() and paint() both derive
// their positions from computeEditorLayout, so the knob and the labels painted around it stay
// aligned at whatever size the editor has.
constexpr float windowCorner = 12.0f;
constexpr float panelCorner = 9.0f;

int measuredWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The -1 takes in all glyphs from index 0, and true counts whitespace too. Rounding up keeps
    // the second title word from starting on top of the first.
    return static_cast<int> (std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth()));
}

// Text boxes are placed on whole pixels, each edge truncated.
void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification)
{
    g.drawText (text, static_cast<int> (box.getX()), static_cast<int> (box.getY()),
                static_cast<int> (box.getWidth()), static_cast<int> (box.getHeight()), justification, true);
}
} // namespace

// Both title widths are measured once, here, so titleFont must be initialised before them and a
// change of font needs new measurements.
ToviDrellAudioProcessorEditor::ToviDrellAudioProcessorEditor (ToviDrellAudioProcessor& owner)
    : AudioProcessorEditor (owner),
      processorRef (owner),
      titleFirstWordWidth (measuredWidth (titleFont, "Tovi")),
      titleSecondWordWidth (measuredWidth (titleFont, "Drell"))
{
    flatLookAndFeel = std::make_unique<FlatLookAndFeel>();
    setLookAndFeel (flatLookAndFeel.get());

    mixKnob.setComponentID (mixKnobID);
    mixKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    mixKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    addAndMakeVisible (mixKnob);

    // The attachment gives the knob the parameter's range and current value, then keeps the two in
    // step. It refers to the knob, so it must be destroyed before it.
    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.parameters, ID::mix, mixKnob);

    // Calls resized() straight away, which places the knob, so this follows the knob's setup.
    setSize (500, 270);
    startTimerHz (30);
}

ToviDrellAudioProcessorEditor::~ToviDrellAudioProcessorEditor()
{
    // Detaches the look-and-feel before its owner deletes it, since the component must not be left
    // pointing at a dead object.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ToviDrellAudioProcessorEditor::resized()
{
    // At 500 by 270 this gives a 110 pixel square at (56, 74).
    mixKnob.setBounds (knobBoundsFor (computeEditorLayout (getWidth(), getHeight())));
}

void ToviDrellAudioProcessorEditor::timerCallback()
{
    // One smoothing step per tick, so the speed depends on the 30 Hz rate: a jump from 0 to 1
    // shows 0.85 and then 0.9775, while a drop from 1 to 0 shows 0.9 and then 0.81.
    smoothedGainReduction = smoothGainReduction (smoothedGainReduction, processorRef.displayGainReduction.load());
    cursorPhase = processorRef.displayPhase.load();
    repaint();
}

void ToviDrellAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto layout = computeEditorLayout (getWidth(), getHeight());
    const auto& panel = layout.panelArea;

    g.setColour (Palette::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), windowCorner);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (panel, panelCorner);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (panel, panelCorner, 1.0f);

    // The title reads as one word in two colours: the second word starts where
    // the first one's measured width ends.
    const auto x0 = layout.titleOrigin.x;
    const auto y0 = layout.titleOrigin.y;

    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    // The 4 spare pixels keep a tight fit from being shortened with an ellipsis; the next word's
    // start ignores them.
    g.drawText ("Tovi", x0, y0, titleFirstWordWidth + 4, layout.titleRowHeight, juce::Justification::centredLeft, true);
    g.setColour (Palette::accentCyan);
    g.drawText ("Drell", x0 + titleFirstWordWidth, y0, titleSecondWordWidth + 4, layout.titleRowHeight, juce::Justification::centredLeft, true);

    g.setFont (EditorType::makeFont (EditorType::versionTag));
    g.setColour (Palette::textMuted);
    drawTextIn (g, "v1.2  |  Quillfen", layout.versionArea, juce::Justification::centredRight);

    g.setColour (Palette::panelOutline);
    g.drawHorizontalLine (static_cast<int> (layout.dividerY), layout.dividerLeft, layout.dividerRight);

    g.setFont (EditorType::makeFont (EditorType::mixLabel));
    g.setColour (Palette::textMuted);
    drawTextIn (g, "MIX", layout.mixLabelArea, juce::Justification::centred);

    g.setFont (EditorType::makeFont (EditorType::mixValue));
    g.setColour (Palette::textPrimary);
    // Reads the knob itself, so the text matches the pointer's position.
    drawTextIn (g, mixReadoutText (mixKnob.getValue()), layout.mixValueArea, juce::Justification::centred);

    drawEnvelopeDisplay (g, layout.envelopeArea, cursorPhase);

    g.setFont (EditorType::makeFont (EditorType::meterLabel));
    g.setColour (Palette::textMuted);
    g.drawText ("GR", layout.meterLabelArea, juce::Justification::centredLeft, true);

    // Draws the value timerCallback last smoothed, so extra repaints, such as after a resize, do
    // not speed up the meter.
    drawGainReductionMeter (g, layout.meterArea, smoothedGainReduction);
}
