// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapAnyPlugin.h"

#include <cmath>

namespace claphost
{

AnyPlugin::AnyPlugin (std::unique_ptr<PluginInstance> instance) : plugin (std::move (instance)) {}

bool AnyPlugin::prepare (double sampleRate, int maxBlockSize, const anyhost::Layout& layout)
{
    // CLAP counts frames unsigned: a length below one is a host's fault the format cannot say.
    if (maxBlockSize < 1)
        return false;

    return plugin->prepare (sampleRate, static_cast<uint32_t> (maxBlockSize), layout);
}

bool AnyPlugin::process (anyhost::Channels& main, anyhost::Channels* sidechain, const anyhost::Block& block)
{
    if (block.numSamples < 0)
        return false;

    received.clear();
    const auto status = plugin->process (main, sidechain, static_cast<uint32_t> (block.numSamples), block.transport, nullptr,
                                         &received, block.buffers);
    return status != CLAP_PROCESS_ERROR;
}

std::vector<uint8_t> AnyPlugin::saveState() { return plugin->saveState(); }

bool AnyPlugin::restoreState (const std::vector<uint8_t>& bytes) { return plugin->loadState (bytes); }

bool AnyPlugin::findParameter (const std::string& name, clap_param_info& info) const
{
    const auto* params = plugin->extension<clap_plugin_params> (CLAP_EXT_PARAMS);

    for (uint32_t i = 0; params != nullptr && i < params->count (plugin->plugin); ++i)
        if (params->get_info (plugin->plugin, i, &info) && name == info.name)
            return true;

    return false;
}

bool AnyPlugin::setParameter (const std::string& name, double normalised)
{
    clap_param_info info {};

    if (! findParameter (name, info))
        return false;

    events.clear();
    received.clear();
    events.addParamValue (info.id, info.min_value + normalised * (info.max_value - info.min_value), 0, info.cookie);
    plugin->flush (events, received);
    return true;
}

double AnyPlugin::parameter (const std::string& name)
{
    clap_param_info info {};

    if (! findParameter (name, info) || ! (info.max_value > info.min_value))
        return std::nan ("");

    return (plugin->parameterValue (info.id) - info.min_value) / (info.max_value - info.min_value);
}

} // namespace claphost
