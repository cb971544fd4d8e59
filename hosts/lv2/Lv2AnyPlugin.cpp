// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2AnyPlugin.h"

#include <algorithm>
#include <cmath>

namespace lv2host
{

AnyPlugin::AnyPlugin (World& w, UridMap& u, const LilvPlugin* p) : world (w), urids (u), plugin (p) { points.reserve (16); }

bool AnyPlugin::prepare (double sampleRate, int maxBlockSize, const anyhost::Layout& layout)
{
    // The plug-in's ports are fixed: stereo main ports, and the sidechain always there.
    if (plugin == nullptr || layout.mainChannels != 2)
        return false;

    const auto state = current != nullptr ? current->saveState() : std::string();

    // A length no buffer can have is the host's own fault: it instantiates nothing.
    current.reset();

    if (maxBlockSize < 0)
        return false;

    auto fresh = std::make_unique<PluginInstance> (world, urids, plugin, sampleRate, maxBlockSize);

    if (! fresh->isValid())
        return false;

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

    points.clear();

    for (size_t i = 0; i < block.numChanges && points.size() < points.capacity(); ++i)
    {
        if (const auto& point = block.changes[i]; point.parameter >= 0 && static_cast<size_t> (point.parameter) < indexed.size())
        {
            const auto& [urid, property] = indexed[static_cast<size_t> (point.parameter)];
            points.push_back ({ urid, static_cast<float> (property.minimum + point.normalised * (property.maximum - property.minimum)),
                                static_cast<uint32_t> (std::max (point.offset, 0)) });
        }
    }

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
    current->run (main, sidechain, block.numSamples, send ? &position : nullptr, points.data(), points.size());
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

bool AnyPlugin::findProperty (const std::string& name, World::Property& property)
{
    return world.findWritableProperty (plugin, name, property);
}

void AnyPlugin::runNoFrames (const ParameterPoint* point)
{
    anyhost::Channels silence (2, std::vector<float> (1, 0.0f));
    current->run (silence, nullptr, 0, nullptr, point, point != nullptr ? 1 : 0);
}

bool AnyPlugin::setParameter (const std::string& name, double normalised)
{
    World::Property property;

    if (current == nullptr || ! findProperty (name, property))
        return false;

    const ParameterPoint point { urids.map (property.uri.c_str()),
                                 static_cast<float> (property.minimum + normalised * (property.maximum - property.minimum)) };
    runNoFrames (&point);
    return true;
}

double AnyPlugin::parameter (const std::string& name)
{
    World::Property property;

    if (current == nullptr || ! findProperty (name, property) || ! (property.maximum > property.minimum))
        return std::nan ("");

    const auto id = urids.map (property.uri.c_str());
    current->forgetReportedValues();
    current->askForValues (id);
    runNoFrames (nullptr);
    float value = 0.0f;

    if (! current->reportedValue (id, value))
        return std::nan ("");

    return (static_cast<double> (value) - property.minimum) / (property.maximum - property.minimum);
}

int AnyPlugin::parameterIndex (const std::string& name)
{
    World::Property property;

    if (! findProperty (name, property))
        return -1;

    indexed.emplace_back (urids.map (property.uri.c_str()), property);
    return static_cast<int> (indexed.size() - 1);
}

} // namespace lv2host
