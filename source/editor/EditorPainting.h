#pragma once

#include <juce_graphics/juce_graphics.h>

/** One beat of the ducking envelope at full depth, with a cursor and marker at
    the given phase while it is below 0.999. */
void drawEnvelopeDisplay (juce::Graphics& g, juce::Rectangle<float> area, float phase);

/** The meter track, filled from the left in proportion to the gain reduction. */
void drawGainReductionMeter (juce::Graphics& g, juce::Rectangle<float> area, float gainReduction);
