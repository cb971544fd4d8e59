// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the envelope display draws its curve: 14 pixels inside its box. */
juce::Rectangle<float> envelopeInnerArea (juce::Rectangle<float> area) noexcept;

/** One beat of the ducking envelope at full depth, with a cursor and marker at
    the given phase while it is below 0.999. */
void drawEnvelopeDisplay (juce::Graphics& g, juce::Rectangle<float> area, float phase);

/** The meter track, filled from the left in proportion to the gain reduction. */
void drawGainReductionMeter (juce::Graphics& g, juce::Rectangle<float> area, float gainReduction);
