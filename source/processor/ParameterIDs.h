// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstdint>

/** The parameters' identities as hosts and saved projects know them: never change them. */
namespace ID
{
/** Mix in the processor's state tree and in every saved state. */
inline constexpr const char* mix = "mix";

/** The parameter IDs a VST3 host sees. */
namespace vst3
{
    /** Mix: the framework's hash of its identifier. */
    inline constexpr std::uint32_t mix = 108124;

    /** The bypass switch the framework adds for the host ('byps'). */
    inline constexpr std::uint32_t bypass = 0x62797073;
} // namespace vst3

/** The URIs an LV2 host sees. */
namespace lv2
{
    /** The plug-in, as every saved LV2 project names it. */
    inline constexpr const char* plugin = "urn:quillfen:tovidrell";

    /** Mix, the property hosts read and write with patch:Set. */
    inline constexpr const char* mix = "urn:quillfen:tovidrell:mix";
} // namespace lv2
} // namespace ID
