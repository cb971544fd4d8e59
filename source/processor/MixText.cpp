// SPDX-License-Identifier: AGPL-3.0-or-later
#include "MixText.h"

#include <cmath>

namespace MixText
{
std::optional<float> parse (const juce::String& text)
{
    auto number = text.trim();

    if (number.endsWithChar ('%'))
        number = number.dropLastCharacters (1).trimEnd();

    if (number.isEmpty())
        return {};

    auto p = number.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (p);

    // The reader stops at the first character that is no part of a number ("12abc"),
    // and reads nothing at all from "abc".
    if (! p.isEmpty() || std::isnan (value))
        return {};

    return static_cast<float> (juce::jlimit (0.0, 100.0, value));
}
} // namespace MixText
