// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "StateContainer.h"

#include <string>

// Values a damaged or hand-edited project can hold where the processor keeps Mix
// (its PARAM element's value attribute), for the state tests of every format.

namespace storedvalues
{

/** Not a finite number in plain notation: the state is damaged, and Mix keeps its value.
    Exponents of more than three digits hold no usable value, and overflow the framework's
    count of them: 4294967297 would read as 1. */
inline constexpr const char* refused[] {
    "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e999", "", " ", "abc", "12abc", "0x10", "1,5", "--5", "5e", ".", "37.5.1",
    "1e4294967297", "-1e4294967297", "1e-4294967297", ".7e22222222222222222222",
};

/** Finite numbers: accepted, and held to Mix's range. */
struct Held
{
    const char* stored;
    double mix;
};

inline constexpr Held held[] {
    { "-5", 0.0 }, { "150", 100.0 }, { "1e300", 100.0 }, { " 37.5 ", 37.5 }, { "3.75e1", 37.5 }, { "+20", 20.0 }, { "-0", 0.0 },
    { "3.75e000000000001", 37.5 }, { "1e-100", 0.0 }, { "1e100", 100.0 }, { "375e-1", 37.5 }, { "-0.1", 0.0 },
    { "100.1", 100.0 },
};

/** The processor's XML with Mix stored as the given text. */
inline std::string paramWithValue (const char* stored) { return std::string ("<PARAM id=\"mix\" value=\"") + stored + "\"/>"; }

/** The processor's own bytes, holding Mix stored as the given text. */
inline std::vector<uint8_t> processorBytesWithMix (const char* stored)
{
    return vst3test::makeBlob (vst3test::stateXml ("ToviDrellState", paramWithValue (stored)));
}

} // namespace storedvalues
