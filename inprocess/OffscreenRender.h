// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace inprocess
{

/** Paints a component and its children into an image, as the screen would show it at that scale. */
inline void paintOffscreen (juce::Component& component, juce::Image& image, float scale = 1.0f)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
}

/** A new software image of the component as painted now, its size times the scale (rounded as a window's). */
inline juce::Image renderOffscreen (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale),
                       true,
                       juce::SoftwareImageType());
    paintOffscreen (component, image, scale);
    return image;
}

} // namespace inprocess
