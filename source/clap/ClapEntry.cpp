// SPDX-License-Identifier: AGPL-3.0-or-later
// The CLAP's entry point and factory, with the one plug-in's descriptor. The identity comes from
// the build settings, as the other formats' does.
#include "ClapExtensions.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace
{
// The descriptor's type asks for a list it may not change.
const char* features[] { TOVIDRELL_CLAP_FEATURES, nullptr };

const clap_plugin_descriptor descriptor {
    CLAP_VERSION_INIT,
    TOVIDRELL_CLAP_ID,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    JucePlugin_ManufacturerWebsite,
    "",
    "",
    JucePlugin_VersionString,
    JucePlugin_Desc,
    features,
};

const clap_plugin_factory factory {
    [] (const clap_plugin_factory*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory*, const clap_host* host, const char* id) -> const clap_plugin*
    {
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
            return nullptr;

        return createClapInstance (host, &descriptor);
    },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};
