// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2AnyPlugin.h"

#include <algorithm>
#include <cmath>

namespace lv2host
{

AnyPlugin::AnyPlugin (World& w, UridMap& u, const LilvPlugin* p) : world (w), urids (u), plugin (p) {}

bool AnyPlugin::prepare (double sampleRate, int maxBlockSize, const anyhost::Layout& layout)
{
    // The plug-in's ports are fixed: stereo main ports.
    if (plugin == nullptr || layout.mainChannels != 2)
        return false;

    // A host keeps its controls' values and the plug-in's state for the new instance.
    const auto state = current != nullptr ? current->saveState() : std::string();
    const auto controls = current != nullptr ? current->controls() : std::vector<float>();

    // A length no buffer can have is the host's own fault: it instantiates nothing.
    current.reset();

    if (maxBlockSize < 0)
        return false;

    auto fresh = std::make_unique<PluginInstance> (world, urids, plugin, sampleRate, maxBlockSize);

    if (! fresh->isValid())
        return false;

    if (! controls.empty())
        fresh->setControls (controls);

    if (! state.empty())
        fresh->restoreState (state);

    current = std::move (fresh);
    frame = 0;
    rate = sampleRate;
    sentPosition = false;
    return true;
}

void AnyPlugin::deactivate()
{
    if (current != nullptr)
        current->deactivate();
}

bool AnyPlugin::activate()
{
    if (current == nullptr)
        return false;

    // The plug-in forgets the last time position on activation: a host sends where it is.
    current->activate();
    sentPosition = false;
    return true;
}

bool AnyPlugin::process (anyhost::Channels& main, anyhost::Channels* sidechain, const anyhost::Block& block)
{
    if (current == nullptr || block.numSamples < 0)
        return false;

    // A control port holds one value for a run: the block's last change of each parameter.
    for (size_t i = 0; i < block.numChanges; ++i)
        if (const auto& point = block.changes[i]; point.parameter >= 0 && static_cast<size_t> (point.parameter) < indexed.size())
            setControl (indexed[static_cast<size_t> (point.parameter)], point.normalised);

    const auto& t = block.transport;
    const auto differs = [] (double a, double b) { return std::abs (a - b) > 1.0e-9; };
    const auto changed = ! sentPosition || t.playing != expected.playing || differs (t.tempo, expected.tempo)
                         || differs (t.quarterNotes, expected.quarterNotes);
    const auto send = t.present && (changed || ! positionOnChangesOnly);

    if (send)
    {
        expected = t;
        sentPosition = true;
    }

    current->buffers = block.buffers;
    auto position = TimePosition::of (t);
    position.frame = frame;
    position.fields = fields;
    current->run (main, sidechain, block.numSamples, send ? &position : nullptr);
    frame += block.numSamples;

    if (expected.playing)
        expected.quarterNotes += block.numSamples * expected.tempo / (60.0 * rate);

    return true;
}

std::vector<uint8_t> AnyPlugin::saveState()
{
    if (current == nullptr)
        return {};

    const auto turtle = current->saveState();
    return { turtle.begin(), turtle.end() };
}

bool AnyPlugin::restoreState (const std::vector<uint8_t>& bytes)
{
    return current != nullptr && current->restoreState ({ bytes.begin(), bytes.end() });
}

bool AnyPlugin::findPort (const std::string& name, World::ControlPort& port)
{
    return world.findControlPort (plugin, name, port);
}

void AnyPlugin::setControl (const World::ControlPort& port, double normalised)
{
    current->setControl (port.index, static_cast<float> (port.minimum + normalised * (port.maximum - port.minimum)));
}

void AnyPlugin::runNoFrames()
{
    anyhost::Channels silence (2, std::vector<float> (1, 0.0f));
    current->run (silence, nullptr, 0);
}

bool AnyPlugin::setParameter (const std::string& name, double normalised)
{
    World::ControlPort port;

    if (current == nullptr || ! findPort (name, port))
        return false;

    setControl (port, normalised);
    runNoFrames();
    return true;
}

double AnyPlugin::parameter (const std::string& name)
{
    World::ControlPort port;

    if (current == nullptr || ! findPort (name, port) || ! (port.maximum > port.minimum))
        return std::nan ("");

    // The plug-in's own value, which a restored state may have set apart from the port: it answers
    // a patch:Get for it under its URI, the port's symbol after the plug-in's.
    const auto id = urids.map ((std::string (lilv_node_as_uri (lilv_plugin_get_uri (plugin))) + ":" + port.symbol).c_str());
    current->forgetReportedValues();
    current->askForValues (id);
    runNoFrames();
    float value = 0.0f;

    if (! current->reportedValue (id, value))
        return std::nan ("");

    return (static_cast<double> (value) - port.minimum) / (port.maximum - port.minimum);
}

int AnyPlugin::parameterIndex (const std::string& name)
{
    World::ControlPort port;

    if (! findPort (name, port))
        return -1;

    indexed.push_back (port);
    return static_cast<int> (indexed.size() - 1);
}

} // namespace lv2host
