// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lv2host
{

namespace
{
    constexpr uint32_t atomBufferBytes = 16384;
}

PluginInstance::PluginInstance (World& w, UridMap& u, const LilvPlugin* p, double sampleRate, int maxBlock,
                                const BlockLengthOptions& blockLengths)
    : plugin (p), world (w), urids (u), maxBlockSize (maxBlock), ids (std::make_unique<Vocabulary> (u))
{
    if (plugin == nullptr)
        return;

    atomInput.assign (atomBufferBytes, 0);
    atomOutput.assign (atomBufferBytes, 0);

    std::vector<std::string> dataless;

    if (blockLengths.bounded)
        dataless.push_back (LV2_BUF_SIZE__boundedBlockLength);

    features = std::make_unique<InstanceFeatures> (urids, blockLengths.givesOptions,
                                                   blockLengths.options (maxBlockSize, sampleRate, atomBufferBytes), dataless);
    instance = lilv_plugin_instantiate (plugin, sampleRate, features->get());

    if (instance == nullptr)
        return;

    connectPorts();
    activate();
}

void PluginInstance::connectPorts()
{
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    controlValues.assign (numPorts, 0.0f);
    hostControls = std::vector<std::atomic<float>> (numPorts);
    inputControls.clear();
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    const auto is = [&] (const LilvPort* port, const char* classUri)
    { return lilv_port_is_a (plugin, port, world.uri (classUri)); };

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const auto input = is (port, LV2_CORE__InputPort);

        if (is (port, LV2_CORE__AudioPort))
        {
            const auto frames = static_cast<size_t> (maxBlockSize);
            audioPorts.push_back ({ i, input, lilv_port_has_property (plugin, port, world.uri (LV2_CORE_PREFIX "isSideChain")),
                                    std::vector<float> (frames), std::vector<float> (frames) });
        }
        else if (is (port, LV2_ATOM__AtomPort))
        {
            lilv_instance_connect_port (instance, i, input ? atomInput.data() : atomOutput.data());
        }
        else if (is (port, LV2_CORE__ControlPort))
        {
            auto* designation = lilv_port_get (plugin, port, world.uri (LV2_CORE__designation));

            if (input && designation != nullptr && lilv_node_equals (designation, world.uri (LV2_CORE__enabled)))
                enabledPort = i;

            controlValues[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            hostControls[i] = controlValues[i];
            lilv_instance_connect_port (instance, i, &controlValues[i]);

            if (input)
                inputControls.push_back (i);

            lilv_node_free (designation);
        }
    }

    for (auto& audio : audioPorts)
    {
        audio.connected = audio.buffer.data();
        lilv_instance_connect_port (instance, audio.index, audio.connected);
    }
}

PluginInstance::~PluginInstance()
{
    if (instance != nullptr)
    {
        deactivate();
        lilv_instance_free (instance);
    }
}

void PluginInstance::deactivate()
{
    if (std::exchange (active, false))
        lilv_instance_deactivate (instance);
}

void PluginInstance::activate()
{
    if (! std::exchange (active, true))
        lilv_instance_activate (instance);
}

std::vector<uint32_t> PluginInstance::optionalPorts() const
{
    std::vector<uint32_t> found;

    for (uint32_t i = 0, n = lilv_plugin_get_num_ports (plugin); i < n; ++i)
        if (lilv_port_has_property (plugin, lilv_plugin_get_port_by_index (plugin, i), world.uri (LV2_CORE__connectionOptional)))
            found.push_back (i);

    return found;
}

void PluginInstance::leaveUnconnected (uint32_t portIndex)
{
    lilv_instance_connect_port (instance, portIndex, nullptr);

    for (auto& audio : audioPorts)
        if (audio.index == portIndex)
            audio.unconnected = true;
}

void PluginInstance::setControl (uint32_t portIndex, float value)
{
    if (portIndex < hostControls.size())
        hostControls[portIndex].store (value, std::memory_order_relaxed);
    else if (portIndex == enabledPort)
        withoutEnablePort = value;
}

float PluginInstance::control (uint32_t portIndex) const
{
    if (portIndex < hostControls.size())
        return hostControls[portIndex].load (std::memory_order_relaxed);

    return portIndex == enabledPort ? withoutEnablePort : std::nanf ("");
}

std::vector<float> PluginInstance::controls() const
{
    std::vector<float> values (hostControls.size());

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = hostControls[i].load (std::memory_order_relaxed);

    return values;
}

void PluginInstance::setControls (const std::vector<float>& values)
{
    for (const auto port : inputControls)
        if (port < values.size())
            hostControls[port].store (values[port], std::memory_order_relaxed);
}

void PluginInstance::run (std::vector<std::vector<float>>& mainChannels,
                          std::vector<std::vector<float>>* sidechainChannels,
                          int numSamples,
                          const TimePosition* position,
                          const ParameterPoint* points,
                          size_t numPoints)
{
    const auto n = static_cast<size_t> (std::clamp (numSamples, 0, maxBlockSize));
    size_t mainIn = 0, sideIn = 0, mainOut = 0;

    // The buffers of this run: every other run other ones, if the host moves its buffers, and a
    // main output on its input's buffer when the host processes in place.
    float* mainInputs[16] {};
    size_t numMainInputs = 0, numPairedOutputs = 0;

    for (auto& audio : audioPorts)
    {
        auto* wanted = buffers.newBuffersEachRun && runs % 2 == 1 ? audio.spare.data() : audio.buffer.data();

        if (audio.isInput && ! audio.isSidechain && numMainInputs < std::size (mainInputs))
            mainInputs[numMainInputs++] = wanted;
        else if (! audio.isInput && buffers.inPlace && numPairedOutputs < numMainInputs)
            wanted = mainInputs[numPairedOutputs++];

        if (! audio.unconnected && wanted != audio.connected)
            lilv_instance_connect_port (instance, audio.index, audio.connected = wanted);
    }

    ++runs;

    for (auto& audio : audioPorts)
    {
        // A port left unconnected keeps its buffer on the host's side, where the plug-in does not look.
        if (! audio.isInput)
            continue;

        auto* source = audio.isSidechain ? sidechainChannels : &mainChannels;
        auto& channel = audio.isSidechain ? sideIn : mainIn;

        if (source != nullptr && channel < source->size())
            std::copy_n ((*source)[channel].begin(), n, audio.connected);
        else
            std::fill_n (audio.connected, n, 0.0f);

        ++channel;
    }

    // The host's control values, given to the ports for this run.
    for (const auto port : inputControls)
        controlValues[port] = hostControls[port].load (std::memory_order_relaxed);

    // The atom input: a sequence with the time position first, then the parameter points.
    {
        MessageWriter messages (*ids, atomInput.data(), atomInput.size());

        if (position != nullptr)
            messages.timePosition (*position);

        if (std::exchange (asking, false))
            messages.patchGet (askedProperty, askedSubject);

        for (size_t i = 0; i < numPoints; ++i)
            messages.patchSet (points[i]);
    }

    // The atom output's size tells the plug-in how much room it has.
    auto* output = reinterpret_cast<LV2_Atom*> (atomOutput.data());
    output->type = ids->atomChunk;
    output->size = static_cast<uint32_t> (atomOutput.size() - sizeof (LV2_Atom));

    lilv_instance_run (instance, static_cast<uint32_t> (n));

    for (auto& audio : audioPorts)
        if (! audio.isInput && ! audio.isSidechain && mainOut < mainChannels.size())
            std::copy_n (audio.connected, n, mainChannels[mainOut++].begin());

    readAtomOutput();
}

void PluginInstance::readAtomOutput()
{
    // The properties a plug-in reports are known after its first report: no allocation after that.
    readPatchSets (
        *ids, atomOutput.data(),
        [] (void* self, LV2_URID property, float value) { static_cast<PluginInstance*> (self)->reported[property] = value; },
        this);
}

void PluginInstance::askForValues (LV2_URID property, LV2_URID subject)
{
    asking = true;
    askedProperty = property;
    askedSubject = subject;
}

bool PluginInstance::reportedValue (LV2_URID property, float& value) const
{
    const auto found = reported.find (property);

    if (found == reported.end())
        return false;

    value = found->second;
    return true;
}

} // namespace lv2host
