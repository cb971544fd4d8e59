// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FlatLookAndFeel.h"

#include "Palette.h"

#include <cmath>

// Turns a slider's box, position and angle range into the shapes of a knob, and paints them.
// computeKnobGeometry does the arithmetic without drawing, and drawRotarySlider calls it afresh
// for each paint, then fills from back to front: body, face, sheen, pointer. Nothing is kept
// between calls, so the picture depends on the arguments and the Palette colours alone.
KnobGeometry computeKnobGeometry (int x, int y, int width, int height,
                                  float sliderPosProportional,
                                  float rotaryStartAngle, float rotaryEndAngle) noexcept
{
    KnobGeometry k {};
    // The 4 pixel margin on each side turns a box 110 wide into a body 102 wide; the clamp stops a
    // tiny box from giving a negative size.
    k.body = { static_cast<float> (x) + 4.0f, static_cast<float> (y) + 4.0f,
               juce::jmax (static_cast<float> (width) - 8.0f, 0.0f),
               juce::jmax (static_cast<float> (height) - 8.0f, 0.0f) };
    k.centre = { k.body.getX() + k.body.getWidth() * 0.5f, k.body.getY() + k.body.getHeight() * 0.5f };
    // Taken from the width alone, so the pointer fits the disc when the box is square, as
    // knobBoundsFor makes it.
    k.radius = k.body.getWidth() * 0.5f;
    k.face = { k.body.getX() + 2.5f, k.body.getY() + 2.5f,
               juce::jmax (k.body.getWidth() - 5.0f, 0.0f),
               juce::jmax (k.body.getHeight() - 5.0f, 0.0f) };

    // Keeps the pointer between the two end angles even if the position strays outside 0 to 1.
    const auto p = juce::jlimit (0.0f, 1.0f, sliderPosProportional);
    k.angle = rotaryStartAngle + p * (rotaryEndAngle - rotaryStartAngle);

    // Angle 0 points straight up and angles grow clockwise.
    const juce::Point<float> direction { std::sin (k.angle), -std::cos (k.angle) };
    k.pointerStart = k.centre + direction * (k.radius * 0.3f);
    // With a radius of 51 the pointer runs from 15.3 to 39 pixels from the centre. The widest
    // stroke's round cap adds 7, reaching 46, still inside the face's 48.5.
    k.pointerEnd = k.centre + direction * (k.radius - 12.0f);
    return k;
}

//==============================================================================
FlatLookAndFeel::FlatLookAndFeel()
{
    setColourScheme (juce::LookAndFeel_V4::getDarkColourScheme());
}

FlatLookAndFeel::~FlatLookAndFeel() = default;

void FlatLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider&)
{
    const auto k = computeKnobGeometry (x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);

    g.setGradientFill ({ Palette::raised.brighter (0.15f), k.body.getTopLeft(),
                         Palette::well.darker (0.3f), k.body.getBottomRight(), false });
    g.fillEllipse (k.body);

    g.setGradientFill ({ Palette::well.brighter (0.05f), k.face.getTopLeft(),
                         Palette::well.darker (0.2f), k.face.getBottomRight(), false });
    g.fillEllipse (k.face);

    g.setColour (juce::Colours::white.withAlpha (0.04f));
    // withHeight keeps the top edge, so this faint sheen covers the upper 45% of the face.
    g.fillEllipse (k.face.withHeight (juce::jmax (k.face.getHeight() * 0.45f, 0.0f)));

    struct Stroke
    {
        float thickness;
        juce::Colour colour;
    };

    // Widest and faintest first, so each brighter stroke lies on the one before.
    const Stroke strokes[] { { 14.0f, Palette::accentCyan.withAlpha (0.07f) },
                             { 8.0f, Palette::accentCyan.withAlpha (0.18f) },
                             { 4.5f, Palette::accentCyan.withAlpha (0.4f) },
                             { 3.0f, Palette::accentCyan } };

    for (const auto& stroke : strokes)
    {
        juce::Path pointer;
        pointer.startNewSubPath (k.pointerStart);
        pointer.lineTo (k.pointerEnd);
        g.setColour (stroke.colour);
        g.strokePath (pointer, juce::PathStrokeType (stroke.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

juce::Rectangle<int> FlatLookAndFeel::getTooltipBounds (const juce::String&, juce::Point<int>, juce::Rectangle<int>)
{
    // An empty rectangle whatever the text or position, which leaves a tooltip no area to show in.
    return {};
}
