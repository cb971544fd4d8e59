// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapAnyPlugin.h"

#include <algorithm>
#include <cmath>

namespace claphost
{

// Translates the neutral plug-in calls into CLAP ones on the instance it owns. Parameters are
// looked up by name and their normalised values scaled to the declared range, then sent as value
// events, either with a block or through a flush. Both ways share the same two event lists, so
// process and setParameter must not overlap.
AnyPlugin::AnyPlugin (std::unique_ptr<PluginInstance> instance) : plugin (std::move (instance)) { events.reserve (16); }

bool AnyPlugin::prepare (double sampleRate, int maxBlockSize, const anyhost::Layout& layout)
{
    // CLAP counts frames unsigned: a length below one is a host's fault the format cannot say.
    if (maxBlockSize < 1)
        return false;

    // Kept so that activate can repeat the same preparation.
    preparedRate = sampleRate;
    preparedMaximum = static_cast<uint32_t> (maxBlockSize);
    preparedLayout = layout;
    return plugin->prepare (sampleRate, preparedMaximum, layout);
}

void AnyPlugin::deactivate() { plugin->stop(); }

// The host's own preparation again: the same port configuration, activated and processing.
bool AnyPlugin::activate() { return plugin->prepare (preparedRate, preparedMaximum, preparedLayout); }

bool AnyPlugin::process (anyhost::Channels& main, anyhost::Channels* sidechain, const anyhost::Block& block)
{
    if (block.numSamples < 0)
        return false;

    received.clear();
    events.clear();

    for (size_t i = 0; i < block.numChanges; ++i)
    {
        // Only indices handed out by parameterIndex are known; changes with others are skipped.
        if (const auto& point = block.changes[i]; point.parameter >= 0 && static_cast<size_t> (point.parameter) < indexed.size())
        {
            const auto& info = indexed[static_cast<size_t> (point.parameter)];
            // Over a range of -60 to 0, a normalised 0.25 becomes -60 + 0.25 * 60 = -45. A
            // negative offset counts as the block's first sample.
            events.addParamValue (info.id, info.min_value + point.normalised * (info.max_value - info.min_value),
                                  static_cast<uint32_t> (std::max (point.offset, 0)), info.cookie);
        }
    }

    const auto status = plugin->process (main, sidechain, static_cast<uint32_t> (block.numSamples), block.transport, &events,
                                         &received, block.buffers);
    return status != CLAP_PROCESS_ERROR;
}

std::vector<uint8_t> AnyPlugin::saveState() { return plugin->saveState(); }

bool AnyPlugin::restoreState (const std::vector<uint8_t>& bytes) { return plugin->loadState (bytes); }

bool AnyPlugin::findParameter (const std::string& name, clap_param_info& info) const
{
    const auto* params = plugin->extension<clap_plugin_params> (CLAP_EXT_PARAMS);

    // A plug-in without the parameters extension ends the loop at once; among equal names the
    // first wins.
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

    // An empty range has no normalised value and would divide by zero below.
    if (! findParameter (name, info) || ! (info.max_value > info.min_value))
        return std::nan ("");

    return (plugin->parameterValue (info.id) - info.min_value) / (info.max_value - info.min_value);
}

int AnyPlugin::parameterIndex (const std::string& name)
{
    clap_param_info info {};

    if (! findParameter (name, info))
        return -1;

    // Each call appends, so asking twice for a name gives two indices, both valid. The append may
    // allocate, so indices are best found before processing.
    indexed.push_back (info);
    return static_cast<int> (indexed.size() - 1);
}

} // namespace claphost
