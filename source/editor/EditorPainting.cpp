// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorPainting.h"

#include "Palette.h"
#include "processor/DuckEnvelope.h"

namespace
{
// The curve is drawn this far inside the envelope's box.
constexpr float envelopeInset = 14.0f;
constexpr float envelopeCorner = 7.0f;

// Straight segments along the curve: 256, so each step of phase (1/256) is exact in a float.
constexpr int curveSegments = 256;
constexpr float curveStep = 1.0f / curveSegments;

// The cursor's line overshoots the curve's box by this much at either end.
constexpr float cursorOvershoot = 2.0f;
constexpr float cursorLineWidth = 1.2f;
constexpr float cursorDotOuter = 8.0f;
constexpr float cursorDotInner = 5.0f;

// The meter's glow reaches this far above and below its bar.
constexpr float meterGlow = 4.0f;
} // namespace

juce::Rectangle<float> envelopeInnerArea (juce::Rectangle<float> area) noexcept
{
    return { area.getX() + envelopeInset, area.getY() + envelopeInset,
             area.getWidth() - 2.0f * envelopeInset, area.getHeight() - 2.0f * envelopeInset };
}

void drawEnvelopeDisplay (juce::Graphics& g, juce::Rectangle<float> area, float phase)
{
    g.setColour (Palette::panel.darker (0.15f));
    g.fillRoundedRectangle (area, envelopeCorner);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (area, envelopeCorner, 1.0f);

    const auto inner = envelopeInnerArea (area);
    const auto ix = inner.getX();
    const auto iy = inner.getY();
    const auto iw = inner.getWidth();
    const auto ih = inner.getHeight();

    // Where the curve puts a phase: phase runs left to right, the dip downwards from the top of the box.
    const auto pointAt = [&] (float t) -> juce::Point<float>
    {
        const auto gain = 1.0f - duckEnvelopeShape (t);
        return { t * iw + ix, (1.0f - gain) * ih + iy };
    };

    juce::Path curve;

    for (int i = 0; i <= curveSegments; ++i)
    {
        const auto point = pointAt (static_cast<float> (i) * curveStep);

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    auto fill = curve;
    fill.lineTo (ix + iw, iy + ih);
    fill.lineTo (ix, iy + ih);
    fill.closeSubPath();

    g.setGradientFill ({ Palette::accentCyan.withAlpha (0.13f), 0.0f, iy,
                         Palette::accentCyan.withAlpha (0.02f), 0.0f, iy + ih, false });
    g.fillPath (fill);

    g.setColour (Palette::accentCyan);
    g.strokePath (curve, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Written so that a phase that is not a number draws no cursor.
    if (! (phase < 0.999f))
        return;

    // The dot sits on the curve.
    const auto cursor = pointAt (phase);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine (cursor.x, iy - cursorOvershoot, cursor.x, iy + ih + cursorOvershoot, cursorLineWidth);

    const auto dot = [&] (float diameter)
    { g.fillEllipse (cursor.x - diameter * 0.5f, cursor.y - diameter * 0.5f, diameter, diameter); };

    g.setColour (juce::Colours::white);
    dot (cursorDotOuter);
    g.setColour (Palette::accentCyan);
    dot (cursorDotInner);
}

void drawGainReductionMeter (juce::Graphics& g, juce::Rectangle<float> area, float gainReduction)
{
    const auto h = area.getHeight();
    const auto v = juce::jlimit (0.0f, 1.0f, gainReduction);

    g.setColour (Palette::well);
    g.fillRoundedRectangle (area, h * 0.5f);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (area, h * 0.5f, 1.0f);

    // Also stops for a value that is not a number.
    if (! (v > 0.005f))
        return;

    const auto fw = juce::jmax (v * area.getWidth(), 0.0f);
    const juce::Rectangle<float> bar { area.getX(), area.getY(), fw, h };

    g.setGradientFill ({ Palette::accentGreen.withAlpha (0.18f), area.getX(), area.getY(),
                         Palette::accentBlue.withAlpha (0.18f), area.getX() + fw, area.getY(), false });
    g.fillRoundedRectangle (bar.expanded (0.0f, meterGlow), h);

    g.setGradientFill ({ Palette::accentGreen, area.getX(), area.getY(),
                         Palette::accentBlue, area.getX() + fw, area.getY(), false });
    g.fillRoundedRectangle (bar, h * 0.5f);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRoundedRectangle (bar.withHeight (h * 0.45f), h * 0.45f);
}
