#include "ToviDrellAudioProcessorEditor.h"

#include "EditorLayout.h"
#include "EditorPainting.h"
#include "Palette.h"

#include <cmath>

ToviDrellAudioProcessorEditor::ToviDrellAudioProcessorEditor (ToviDrellAudioProcessor& owner)
    : AudioProcessorEditor (owner),
      processorRef (owner)
{
    flatLookAndFeel = std::make_unique<FlatLookAndFeel>();
    setLookAndFeel (flatLookAndFeel.get());

    mixKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    mixKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    addAndMakeVisible (mixKnob);

    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.parameters, "mix", mixKnob);

    setSize (500, 270);
    startTimerHz (30);
}

ToviDrellAudioProcessorEditor::~ToviDrellAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
void ToviDrellAudioProcessorEditor::resized()
{
    mixKnob.setBounds (knobBoundsFor (computeEditorLayout (getWidth(), getHeight())));
}

void ToviDrellAudioProcessorEditor::timerCallback()
{
    smoothedGainReduction = smoothGainReduction (smoothedGainReduction, processorRef.displayGainReduction.load());
    cursorPhase = processorRef.displayPhase.load();
    repaint();
}

void ToviDrellAudioProcessorEditor::setDisplayedValues (float gainReduction, float phase) noexcept
{
    smoothedGainReduction = gainReduction;
    cursorPhase = phase;
    repaint();
}

//==============================================================================
namespace
{
    int measuredWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        return static_cast<int> (std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth()));
    }

    void drawTextIn (juce::Graphics& g, const juce::String& text, float x, float y, float w, float h,
                     juce::Justification justification)
    {
        g.drawText (text, static_cast<int> (x), static_cast<int> (y), static_cast<int> (w), static_cast<int> (h),
                    justification, true);
    }
}

void ToviDrellAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto layout = computeEditorLayout (getWidth(), getHeight());
    const auto& panel = layout.panelArea;

    g.setColour (Palette::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (panel, 9.0f, 1.0f);

    // The title reads as one word in two colours: the second word starts where
    // the first one's measured width ends.
    const auto titleFont = EditorType::makeFont (EditorType::title);
    const auto w1 = measuredWidth (titleFont, "Tovi");
    const auto w2 = measuredWidth (titleFont, "Drell");
    const auto x0 = static_cast<int> (panel.getX() + 16.0f);
    const auto y0 = static_cast<int> ((panel.getY() + 26.0f) - 12.0f);

    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    g.drawText ("Tovi", x0, y0, w1 + 4, 24, juce::Justification::centredLeft, true);
    g.setColour (Palette::accentCyan);
    g.drawText ("Drell", x0 + w1, y0, w2 + 4, 24, juce::Justification::centredLeft, true);

    g.setFont (EditorType::makeFont (EditorType::versionTag));
    g.setColour (Palette::textMuted);
    drawTextIn (g, "v1.2  |  Quillfen", static_cast<float> (x0), panel.getY(),
                (panel.getX() + panel.getWidth() - 16.0f) - (panel.getX() + 16.0f), 52.0f,
                juce::Justification::centredRight);

    g.setColour (Palette::panelOutline);
    g.drawHorizontalLine (static_cast<int> (panel.getY() + 52.0f), panel.getX() + 16.0f, panel.getX() + panel.getWidth() - 16.0f);

    g.setFont (EditorType::makeFont (EditorType::mixLabel));
    g.setColour (Palette::textMuted);
    drawTextIn (g, "MIX", layout.knobCentreX - 50.0f, layout.mixLabelY, 100.0f, 16.0f, juce::Justification::centred);

    g.setFont (EditorType::makeFont (EditorType::mixValue));
    g.setColour (Palette::textPrimary);
    drawTextIn (g, mixReadoutText (mixKnob.getValue()), layout.knobCentreX - 50.0f, layout.mixValueY, 100.0f, 18.0f,
                juce::Justification::centred);

    drawEnvelopeDisplay (g, layout.envelopeArea, cursorPhase);

    g.setFont (EditorType::makeFont (EditorType::meterLabel));
    g.setColour (Palette::textMuted);
    g.drawText ("GR", static_cast<int> (panel.getX()) + 12, static_cast<int> (layout.meterArea.getY() - 1.0f),
                28, static_cast<int> (layout.meterArea.getHeight()) + 2, juce::Justification::centredLeft, true);

    drawGainReductionMeter (g, layout.meterArea, smoothedGainReduction);
}
