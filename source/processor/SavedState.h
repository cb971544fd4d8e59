// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** What a saved state must be for the processor to restore it: the checks that refuse a
    damaged one, so that Mix keeps its value rather than taking one the framework would read
    wrongly or save differently.
*/
namespace SavedState
{
/** No element repeats an attribute: the parameters would read the first value while the next
    save writes the last, so Mix would change on its own. */
bool hasDistinctPropertyNames (const juce::ValueTree& tree);

/** Plain decimal notation, as the framework writes numbers: an optional sign, digits with an
    optional point, an optional exponent of at most three digits after its leading zeros, and
    nothing else. A longer exponent holds no usable value, and the framework's reader overflows
    its count of it (1e4294967297 would read as 10). */
bool isDecimalNumber (const juce::String& text);

/** Every stored value is a finite number in plain notation: the framework would otherwise hand
    the host NaN, or a number read from the front of some text, and save it again. */
bool holdsOnlyFiniteValues (const juce::ValueTree& tree);

/** Both of the above: the state may be restored. */
bool isUsable (const juce::ValueTree& state);
} // namespace SavedState
