// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's fixed dark scheme. All drawing takes its colours from here. */
namespace Palette
{
inline const juce::Colour background { 0xff141920 };
inline const juce::Colour panel { 0xff1c2330 };
inline const juce::Colour panelOutline { 0xff253045 };
inline const juce::Colour well { 0xff1a2232 };
inline const juce::Colour raised { 0xff2a3a50 };
inline const juce::Colour accentBlue { 0xff00aaff };
inline const juce::Colour accentCyan { 0xff00c8ff };
inline const juce::Colour accentGreen { 0xff2adf80 };
inline const juce::Colour textPrimary { 0xffd8e2f0 };
inline const juce::Colour textMuted { 0xff7a8fa8 };
} // namespace Palette

/** The five fonts of the editor, all in one face, in the order the painting makes them. */
namespace EditorType
{
inline const juce::String family { "Avenir Next" };

struct Style
{
    float height;
    int flags;
};

constexpr Style title { 20.0f, juce::Font::bold };
constexpr Style versionTag { 11.0f, juce::Font::plain };
constexpr Style mixLabel { 11.5f, juce::Font::bold };
constexpr Style mixValue { 14.0f, juce::Font::plain };
constexpr Style meterLabel { 10.0f, juce::Font::bold };

/** Asks for the face by name; where it is missing the framework substitutes one. */
inline juce::Font makeFont (Style style)
{
    return juce::Font (juce::FontOptions (family, style.height, style.flags));
}
} // namespace EditorType
