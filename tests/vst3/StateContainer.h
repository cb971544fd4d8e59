// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vst3test
{

/** The stored state, taken apart: the VST2-compatible container around the
    processor's blob and the framework's private trailer. */
struct StoredState
{
    bool bypassed = false;
    uint32_t wrapperVersion = 0;
    uint32_t uniqueId = 0;
    uint32_t pluginVersion = 0;
    uint32_t numPrograms = 0;
    std::vector<uint8_t> chunk;
};

inline uint32_t bigEndian32 (const uint8_t* p)
{
    return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
}

inline uint64_t littleEndian64 (const uint8_t* p)
{
    uint64_t v = 0;

    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];

    return v;
}

inline void putBigEndian32 (std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t> (value >> (24 - 8 * i));
}

inline void putLittleEndian64 (std::vector<uint8_t>& bytes, size_t at, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<uint8_t> (value >> (8 * i));
}

/** Where the fields of the stored container sit. */
namespace ContainerOffset
{
    constexpr size_t bankSize = 20;
    constexpr size_t bankMagic = 24;
    constexpr size_t numPrograms = 40;
    constexpr size_t chunkSize = 172;
    constexpr size_t chunk = 176;
} // namespace ContainerOffset

/** Where the framework's trailer keeps the length of its private tree, counted from the end. */
constexpr size_t trailerLengthFromEnd = 15 + 8;

inline std::optional<StoredState> parseStoredState (const std::vector<uint8_t>& bytes)
{
    // "VstW", size 8, version, bypass; then "CcnK", size, "FBCh", bank version,
    // id, plug-in version, program count, current program, 124 reserved, chunk size.
    constexpr size_t header = 16 + 8 + 152;

    if (bytes.size() < header || std::memcmp (bytes.data(), "VstW", 4) != 0 || std::memcmp (bytes.data() + 16, "CcnK", 4) != 0
        || std::memcmp (bytes.data() + 24, "FBCh", 4) != 0)
        return std::nullopt;

    StoredState s;
    s.wrapperVersion = bigEndian32 (bytes.data() + 8);
    s.bypassed = bigEndian32 (bytes.data() + 12) != 0;
    s.uniqueId = bigEndian32 (bytes.data() + 32);
    s.pluginVersion = bigEndian32 (bytes.data() + 36);
    s.numPrograms = bigEndian32 (bytes.data() + 40);
    const auto chunkSize = bigEndian32 (bytes.data() + header - 4);

    if (bytes.size() != header + chunkSize || bigEndian32 (bytes.data() + 20) != bytes.size() - 24)
        return std::nullopt;

    s.chunk.assign (bytes.begin() + header, bytes.end());
    return s;
}

/** The processor's bytes followed by the framework's trailer: a zero, the private tree,
    its length and the marker. */
inline std::vector<uint8_t> withTrailer (std::vector<uint8_t> bytes, const std::vector<uint8_t>& tree)
{
    bytes.resize (bytes.size() + 8);
    bytes.insert (bytes.end(), tree.begin(), tree.end());
    bytes.resize (bytes.size() + 8);
    putLittleEndian64 (bytes, bytes.size() - 8, tree.size());
    const std::string marker ("JUCEPrivateData");
    bytes.insert (bytes.end(), marker.begin(), marker.end());
    return bytes;
}

/** The processor's bytes with the framework's trailer replaced. */
inline std::vector<uint8_t> withPrivateTree (const std::vector<uint8_t>& chunk, const std::vector<uint8_t>& tree)
{
    const auto oldTreeSize = littleEndian64 (chunk.data() + chunk.size() - trailerLengthFromEnd);
    return withTrailer ({ chunk.begin(), chunk.end() - static_cast<long> (trailerLengthFromEnd + oldTreeSize + 8) }, tree);
}

/** The framework's private tree: its name, one property "Bypass" = false, then the
    property and child counts as given (the framework's compressed integers). */
inline std::vector<uint8_t> privateTree (std::vector<uint8_t> propertyCount, std::vector<uint8_t> childCount)
{
    const std::string name ("JUCEPrivateData");
    std::vector<uint8_t> tree (name.begin(), name.end());
    tree.push_back (0);
    tree.insert (tree.end(), propertyCount.begin(), propertyCount.end());
    const uint8_t bypassFalse[] { 'B', 'y', 'p', 'a', 's', 's', 0, 1, 1, 3 };
    tree.insert (tree.end(), std::begin (bypassFalse), std::end (bypassFalse));
    tree.insert (tree.end(), childCount.begin(), childCount.end());
    return tree;
}

/** The framework's compressed integer for a billion. */
inline const std::vector<uint8_t> billionCount { 4, 0x00, 0xca, 0x9a, 0x3b };

/** The processor's own bytes: magic, text length, XML text, a zero byte. */
inline std::vector<uint8_t> makeBlob (const std::string& xml, int32_t lengthField)
{
    std::vector<uint8_t> blob { 'V', 'C', '2', '!' };

    for (int i = 0; i < 4; ++i)
        blob.push_back (static_cast<uint8_t> (static_cast<uint32_t> (lengthField) >> (8 * i)));

    blob.insert (blob.end(), xml.begin(), xml.end());
    blob.push_back (0);
    return blob;
}

inline std::vector<uint8_t> makeBlob (const std::string& xml)
{
    return makeBlob (xml, static_cast<int32_t> (xml.size() + 1));
}

inline std::string stateXml (const std::string& root, const std::string& param)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + param + "</" + root + ">";
}

} // namespace vst3test
