// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Saved states nested deeply, as a damaged or hostile project could hold them, for the
// restore tests of both formats.

#include "StateContainer.h"

#include <string>
#include <vector>

namespace nested
{

/** The deepest nesting the framework's readers accept, counting the root as level one. */
inline constexpr int deepestAcceptedLevel = 64;

/** Beyond it: just beyond, a shared preset's worth, and far more. */
inline constexpr int refusedLevels[] { deepestAcceptedLevel + 1, 3000, 30000, 300000 };

/** The processor's XML with Mix at 37.5 and elements nested to the given level below the root,
    every element closed or none. */
inline std::string processorXml (int levels, bool closed)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ToviDrellState><PARAM id=\"mix\" value=\"37.5\"/>";
    xml.reserve (xml.size() + static_cast<size_t> (levels) * 7 + 20);

    for (int i = 1; i < levels; ++i)
        xml += "<a>";

    if (closed)
    {
        for (int i = 1; i < levels; ++i)
            xml += "</a>";

        xml += "</ToviDrellState>";
    }

    return xml;
}

/** The framework's compressed integer. */
inline std::vector<uint8_t> compressedInt (uint32_t value)
{
    std::vector<uint8_t> bytes { 0 };

    for (; value > 0; value >>= 8)
        bytes.push_back (static_cast<uint8_t> (value));

    bytes[0] = static_cast<uint8_t> (bytes.size() - 1);
    return bytes;
}

inline void append (std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert (to.end(), bytes.begin(), bytes.end()); }

/** The framework's private tree (Bypass off) with child trees nested to the given level. */
inline std::vector<uint8_t> privateTreeWithChildren (int levels)
{
    auto tree = vst3test::privateTree ({ 1, 1 }, levels > 1 ? compressedInt (1) : compressedInt (0));

    for (int level = 2; level <= levels; ++level)
    {
        const uint8_t child[] { 'a', 0, 0 }; // a name, no properties
        tree.insert (tree.end(), std::begin (child), std::end (child));
        append (tree, compressedInt (level < levels ? 1 : 0));
    }

    return tree;
}

/** The framework's private tree (Bypass off) with a second property holding arrays nested
    to the given level, around one integer. */
inline std::vector<uint8_t> privateTreeWithArrays (int levels)
{
    // Each array's size field counts what it holds, so the sizes go from the inside out.
    const std::vector<uint8_t> integer { 1, 5, 1, 0, 0, 0, 0 }; // five bytes: an integer marker, the integer
    const std::vector<uint8_t> oneElement { 7, 1, 1 }; // an array marker, then one element
    std::vector<uint32_t> payloadSizes;
    auto inner = static_cast<uint32_t> (integer.size());

    for (int level = 1; level < levels; ++level)
    {
        const auto payload = static_cast<uint32_t> (oneElement.size()) + inner;
        payloadSizes.push_back (payload);
        inner = static_cast<uint32_t> (compressedInt (payload).size()) + payload;
    }

    auto tree = vst3test::privateTree ({ 1, 2 }, {});
    tree.push_back ('d');
    tree.push_back (0);

    for (auto size = payloadSizes.rbegin(); size != payloadSizes.rend(); ++size)
    {
        append (tree, compressedInt (*size));
        append (tree, oneElement);
    }

    append (tree, integer);
    append (tree, compressedInt (0)); // no children
    return tree;
}

} // namespace nested
