// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Mix as text that a host or a user types: a value typed into a host's
    parameter field or automation lane.
*/
namespace MixText
{
/** Mix on its 0 to 100 scale for a number, optionally followed by "%", with
    blanks around either. A number outside the range is held to it (infinity
    too); text that holds no number, or more than a number, gives nothing. */
std::optional<float> parse (const juce::String& text);
} // namespace MixText
