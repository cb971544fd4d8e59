// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorPainting.h"

#include "Palette.h"
#include "processor/DuckEnvelope.h"

juce::Rectangle<float> envelopeInnerArea (juce::Rectangle<float> area) noexcept
{
    return { area.getX() + 14.0f, area.getY() + 14.0f, area.getWidth() - 28.0f, area.getHeight() - 28.0f };
}

void drawEnvelopeDisplay (juce::Graphics& g, juce::Rectangle<float> area, float phase)
{
    g.setColour (Palette::panel.darker (0.15f));
    g.fillRoundedRectangle (area, 7.0f);
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (area, 7.0f, 1.0f);

    const auto inner = envelopeInnerArea (area);
    const auto ix = inner.getX();
    const auto iy = inner.getY();
    const auto iw = inner.getWidth();
    const auto ih = inner.getHeight();

    juce::Path curve;

    for (int i = 0; i <= 256; ++i)
    {
        const auto t = static_cast<float> (i) * 0.00390625f;
        const auto gain = 1.0f - duckEnvelopeShape (t);
        const juce::Point<float> point { t * iw + ix, (1.0f - gain) * ih + iy };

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

    const auto cx = iw * phase + ix;
    const auto my = (1.0f - (1.0f - duckEnvelopeShape (phase))) * ih + iy;

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine (cx, iy - 2.0f, cx, iy + ih + 2.0f, 1.2f);

    g.setColour (juce::Colours::white);
    g.fillEllipse (cx - 4.0f, my - 4.0f, 8.0f, 8.0f);
    g.setColour (Palette::accentCyan);
    g.fillEllipse (cx - 2.5f, my - 2.5f, 5.0f, 5.0f);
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
    g.fillRoundedRectangle (bar.expanded (0.0f, 4.0f), h);

    g.setGradientFill ({ Palette::accentGreen, area.getX(), area.getY(),
                         Palette::accentBlue, area.getX() + fw, area.getY(), false });
    g.fillRoundedRectangle (bar, h * 0.5f);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRoundedRectangle (bar.withHeight (h * 0.45f), h * 0.45f);
}
