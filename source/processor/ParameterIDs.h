// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

/** The parameters' identities as hosts and saved projects know them: never change them.
    Hosts see the IDs the framework derives from these (a VST3 host a hash of "mix", an LV2
    host the plug-in's URI followed by ":mix"); the tests ask the built plug-ins for them. */
namespace ID
{
/** Mix in the processor's state tree and in every saved state. */
inline constexpr const char* mix = "mix";
} // namespace ID
