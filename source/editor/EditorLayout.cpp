// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorLayout.h"

#include <cmath>

EditorLayout computeEditorLayout (int width, int height) noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    EditorLayout l {};
    l.panelArea = { 12.0f, 12.0f, w - 24.0f, h - 24.0f };

    const auto meterTop = ((h - 24.0f) + 12.0f - 8.0f) - 8.0f;

    l.contentTop = 74.0f;
    l.contentHeight = (meterTop - 18.0f) - 74.0f;
    l.knobColumnWidth = (w - 24.0f) * 0.42f;
    l.knobDiameter = juce::jmin (l.knobColumnWidth * 0.8f, l.contentHeight - 40.0f);
    l.knobCentreX = l.knobColumnWidth * 0.5f + 12.0f;

    const auto envelopeLeft = (l.knobColumnWidth + 12.0f) + 12.0f;

    l.knobCentreY = ((l.contentHeight - (l.knobDiameter + 40.0f)) * 0.5f + 74.0f) + l.knobDiameter * 0.5f;
    l.envelopeArea = { envelopeLeft, 74.0f, ((w - 24.0f) + 12.0f - envelopeLeft) - 4.0f, l.contentHeight };
    l.meterArea = { 52.0f, meterTop, (w - 24.0f) - 56.0f, 8.0f };
    l.mixLabelY = (l.knobCentreY + l.knobDiameter * 0.5f) + 8.0f;
    l.mixValueY = l.mixLabelY + 17.0f;

    const auto& panel = l.panelArea;
    l.titleOrigin = { static_cast<int> (panel.getX() + 16.0f), static_cast<int> ((panel.getY() + 26.0f) - 12.0f) };
    l.titleRowHeight = 24;
    l.dividerLeft = panel.getX() + 16.0f;
    l.dividerRight = panel.getX() + panel.getWidth() - 16.0f;
    l.versionArea = { static_cast<float> (l.titleOrigin.x), panel.getY(), l.dividerRight - l.dividerLeft, 52.0f };
    l.dividerY = panel.getY() + 52.0f;

    l.mixLabelArea = { l.knobCentreX - 50.0f, l.mixLabelY, 100.0f, 16.0f };
    l.mixValueArea = { l.knobCentreX - 50.0f, l.mixValueY, 100.0f, 18.0f };
    l.meterLabelArea = { static_cast<int> (panel.getX()) + 12, static_cast<int> (l.meterArea.getY() - 1.0f),
                         28, static_cast<int> (l.meterArea.getHeight()) + 2 };
    return l;
}

juce::Rectangle<int> knobBoundsFor (const EditorLayout& layout) noexcept
{
    const auto half = layout.knobDiameter * 0.5f;
    return { static_cast<int> (layout.knobCentreX - half),
             static_cast<int> (layout.knobCentreY - half),
             static_cast<int> (layout.knobDiameter),
             static_cast<int> (layout.knobDiameter) };
}

float smoothGainReduction (float shown, float target) noexcept
{
    const auto k = target > shown ? 0.85f : 0.1f;
    return (target - shown) * k + shown;
}

juce::String mixReadoutText (double mixValue)
{
    const auto rounded = std::isfinite (mixValue) ? std::llround (mixValue) : 0LL;
    return juce::String (static_cast<juce::int64> (rounded)) + "%";
}
