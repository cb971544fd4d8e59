// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3AnyPlugin.h"

#include <cmath>

namespace vst3host
{

// Adapts a PluginInstance to the neutral plug-in interface by translating names, indices and
// changes into VST3 parameter ids and queues. Callers get an index from parameterIndex() first,
// then use it in the changes given to process(), which looks up the id. The automation list is
// reserved once and reused between blocks.
AnyPlugin::AnyPlugin (std::unique_ptr<PluginInstance> instance) : plugin (std::move (instance)) { automation.reserve (4, 16); }

bool AnyPlugin::prepare (double sampleRate, int maxBlockSize, const anyhost::Layout& layout)
{
    // Kept for setParameter(), which must build buffers of the same channel count.
    mainChannels = layout.mainChannels;
    return plugin->prepare (sampleRate, maxBlockSize, layout);
}

void AnyPlugin::deactivate()
{
    // Goes to the processor directly instead of through stop(), so the prepared setup and timeline
    // remain for activate().
    plugin->processor->setProcessing (false);
    plugin->component->setActive (false);
}

bool AnyPlugin::activate()
{
    const auto activated = plugin->component->setActive (true) == kResultOk;
    plugin->processor->setProcessing (true);
    return activated;
}

bool AnyPlugin::process (anyhost::Channels& main, anyhost::Channels* sidechain, const anyhost::Block& block)
{
    // Drops the previous block's points, which would otherwise be sent again.
    automation.clear();

    // Changes with an unknown index are ignored: with two entries in indexed, only 0 and 1 pass.
    for (size_t i = 0; i < block.numChanges; ++i)
        if (const auto& point = block.changes[i]; point.parameter >= 0 && static_cast<size_t> (point.parameter) < indexed.size())
            automation.add (indexed[static_cast<size_t> (point.parameter)], point.offset, point.normalised);

    return plugin->process (main, sidechain, block.numSamples, block.transport, &automation, block.buffers) == kResultOk;
}

std::vector<uint8_t> AnyPlugin::saveState() { return plugin->saveComponentState(); }

bool AnyPlugin::restoreState (const std::vector<uint8_t>& bytes) { return plugin->restoreComponentState (bytes) == kResultOk; }

bool AnyPlugin::setParameter (const std::string& name, double normalised)
{
    const auto id = plugin->findParameter (name);

    if (id == Vst::kNoParamId)
        return false;

    // This reaches the controller only; the processor learns the value from the process call
    // below.
    plugin->controller->setParamNormalized (id, normalised);

    ParameterChanges changes;
    changes.add (id, 0, normalised);
    // One sample per channel gives the plug-in real pointers even though the block has 0 samples.
    anyhost::Channels silence (static_cast<size_t> (std::max (mainChannels, 1)), std::vector<float> (1, 0.0f));
    auto stopped = anyhost::Transport();
    stopped.playing = false;
    return plugin->process (silence, nullptr, 0, stopped, &changes) == kResultOk;
}

double AnyPlugin::parameter (const std::string& name)
{
    const auto id = plugin->findParameter (name);
    // NaN marks an unknown name; test it with std::isnan, as it equals nothing.
    return id == Vst::kNoParamId ? std::nan ("") : plugin->controller->getParamNormalized (id);
}

int AnyPlugin::parameterIndex (const std::string& name)
{
    const auto id = plugin->findParameter (name);

    if (id == Vst::kNoParamId)
        return -1;

    // Entries are only appended, so earlier indices stay valid; asking twice for a name gives two
    // indices for one id.
    indexed.push_back (id);
    return static_cast<int> (indexed.size() - 1);
}

} // namespace vst3host
