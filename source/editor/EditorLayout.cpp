// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EditorLayout.h"

#include <cmath>

namespace
{
// The rounded panel inside the window's edge.
constexpr float panelMargin = 12.0f;

// Inside the panel: the header row (title and version line, closed by the divider), and
// the content row below it (the knob column beside the envelope drawing).
constexpr float headerHeight = 52.0f;
constexpr float headerInset = 16.0f;
constexpr float titleCentreY = 26.0f;
constexpr int titleRowHeight = 24;
constexpr float contentTop = 74.0f;

// The gain-reduction meter runs along the bottom of the panel, its "GR" label before it.
constexpr float meterHeight = 8.0f;
constexpr float meterBottomGap = 8.0f;
constexpr float meterTopGap = 18.0f;
constexpr float meterLeft = 52.0f;
constexpr float meterRightGap = 56.0f;
constexpr int meterLabelInset = 12;
constexpr int meterLabelWidth = 28;

// The knob column takes this share of the panel; the knob this share of the column, leaving
// room below it for its two labels.
constexpr float knobColumnShare = 0.42f;
constexpr float knobShareOfColumn = 0.8f;
constexpr float knobLabelsHeight = 40.0f;
constexpr float labelGap = 8.0f;
constexpr float valueBelowLabel = 17.0f;
constexpr float labelWidth = 100.0f;
constexpr float mixLabelHeight = 16.0f;
constexpr float mixValueHeight = 18.0f;

// The envelope drawing starts one gap after the knob column and stops short of the panel's edge.
constexpr float envelopeGap = 12.0f;
constexpr float envelopeRightGap = 4.0f;
} // namespace

EditorLayout computeEditorLayout (int width, int height) noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    EditorLayout l {};
    l.panelArea = { panelMargin, panelMargin, w - 2.0f * panelMargin, h - 2.0f * panelMargin };

    const auto& panel = l.panelArea;
    const auto panelBottom = panel.getBottom();
    const auto panelRight = panel.getRight();
    const auto meterTop = (panelBottom - meterBottomGap) - meterHeight;

    l.contentTop = contentTop;
    l.contentHeight = (meterTop - meterTopGap) - contentTop;
    l.knobColumnWidth = panel.getWidth() * knobColumnShare;
    l.knobDiameter = juce::jmin (l.knobColumnWidth * knobShareOfColumn, l.contentHeight - knobLabelsHeight);
    l.knobCentreX = l.knobColumnWidth * 0.5f + panel.getX();

    // The knob and its labels sit in the middle of the content row.
    const auto knobAndLabelsHeight = l.knobDiameter + knobLabelsHeight;
    l.knobCentreY = ((l.contentHeight - knobAndLabelsHeight) * 0.5f + contentTop) + l.knobDiameter * 0.5f;

    const auto envelopeLeft = (l.knobColumnWidth + panel.getX()) + envelopeGap;
    l.envelopeArea = { envelopeLeft, contentTop, (panelRight - envelopeLeft) - envelopeRightGap, l.contentHeight };
    l.meterArea = { meterLeft, meterTop, panel.getWidth() - meterRightGap, meterHeight };
    l.mixLabelY = (l.knobCentreY + l.knobDiameter * 0.5f) + labelGap;
    l.mixValueY = l.mixLabelY + valueBelowLabel;

    l.titleOrigin = { static_cast<int> (panel.getX() + headerInset),
                      static_cast<int> ((panel.getY() + titleCentreY) - static_cast<float> (titleRowHeight / 2)) };
    l.titleRowHeight = titleRowHeight;
    l.dividerLeft = panel.getX() + headerInset;
    l.dividerRight = panelRight - headerInset;
    l.versionArea = { static_cast<float> (l.titleOrigin.x), panel.getY(), l.dividerRight - l.dividerLeft, headerHeight };
    l.dividerY = panel.getY() + headerHeight;

    l.mixLabelArea = { l.knobCentreX - labelWidth * 0.5f, l.mixLabelY, labelWidth, mixLabelHeight };
    l.mixValueArea = { l.knobCentreX - labelWidth * 0.5f, l.mixValueY, labelWidth, mixValueHeight };

    // The label's box reaches a pixel beyond the meter on either side.
    l.meterLabelArea = { static_cast<int> (panel.getX()) + meterLabelInset, static_cast<int> (l.meterArea.getY() - 1.0f),
                         meterLabelWidth, static_cast<int> (l.meterArea.getHeight()) + 2 };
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
