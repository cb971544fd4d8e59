// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace inprocess
{

/** Paints a component and its children into an image of its size, as the screen would show it. */
inline void paintOffscreen (juce::Component& component, juce::Image& image)
{
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}

/** A new software image of the component as painted now. */
inline juce::Image renderOffscreen (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    paintOffscreen (component, image);
    return image;
}

} // namespace inprocess
