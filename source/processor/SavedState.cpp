// SPDX-License-Identifier: AGPL-3.0-or-later
#include "SavedState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace SavedState
{
// Works on a copy of the names, so the tree keeps its order, and goes down through the children:
// one repeat at any depth refuses the whole state.
bool hasDistinctPropertyNames (const juce::ValueTree& tree)
{
    std::vector<juce::Identifier> names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i));

    // adjacent_find sees only neighbours, so equal names must first be brought together: a, b, a
    // becomes a, a, b.
    std::sort (names.begin(), names.end());

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return false;

    for (const auto& child : tree)
        if (! hasDistinctPropertyNames (child))
            return false;

    return true;
}

bool isDecimalNumber (const juce::String& text)
{
    // p moves forward only, and digits counts both sides of the point: "5." and ".5" pass, "." and
    // "+" do not.
    auto p = text.getCharPointer();
    auto digits = 0;

    if (*p == '+' || *p == '-')
        ++p;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        ++digits;

    if (*p == '.')
        for (++p; juce::CharacterFunctions::isDigit (*p); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        // Skipped after the check for a first digit, so "1e000" still passes, and "1e0005" counts
        // one exponent digit.
        while (*p == '0')
            ++p;

        auto exponentDigits = 0;

        for (; juce::CharacterFunctions::isDigit (*p); ++p)
            ++exponentDigits;

        if (exponentDigits > 3)
            return false;
    }

    return p.isEmpty();
}

bool holdsOnlyFiniteValues (const juce::ValueTree& tree)
{
    static const juce::Identifier valueProperty ("value");

    for (const auto& child : tree)
    {
        if (const auto* value = child.getPropertyPointer (valueProperty))
        {
            const auto text = value->toString().trim();

            // Both tests are needed: "1e999" is plain notation but too large for a double.
            if (! isDecimalNumber (text) || ! std::isfinite (text.getDoubleValue()))
                return false;
        }

        if (! holdsOnlyFiniteValues (child))
            return false;
    }

    return true;
}

bool isUsable (const juce::ValueTree& state)
{
    return hasDistinctPropertyNames (state) && holdsOnlyFiniteValues (state);
}
} // namespace SavedState
