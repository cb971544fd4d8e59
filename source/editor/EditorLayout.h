// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's geometry, derived from its size; layout and painting share it. */
struct EditorLayout
{
    juce::Rectangle<float> panelArea;
    float contentTop;
    float contentHeight;
    float knobColumnWidth;
    float knobDiameter;
    float knobCentreX;
    float knobCentreY;
    juce::Rectangle<float> envelopeArea;
    juce::Rectangle<float> meterArea;
    float mixLabelY;
    float mixValueY;

    // The header row: the two-colour title starts at titleOrigin in a row of
    // titleRowHeight; the version line is right-aligned in versionArea.
    juce::Point<int> titleOrigin;
    int titleRowHeight;
    juce::Rectangle<float> versionArea;
    float dividerY;
    float dividerLeft;
    float dividerRight;

    juce::Rectangle<float> mixLabelArea;
    juce::Rectangle<float> mixValueArea;
    juce::Rectangle<int> meterLabelArea;
};

EditorLayout computeEditorLayout (int width, int height) noexcept;

/** The knob's square bounds, each edge truncated towards zero. */
juce::Rectangle<int> knobBoundsFor (const EditorLayout& layout) noexcept;

/** One timer tick of the meter: a rise is followed quickly, a fall slowly. */
float smoothGainReduction (float shown, float target) noexcept;

/** The Mix read-out: the nearest whole percent, halves away from zero. */
juce::String mixReadoutText (double mixValue);
