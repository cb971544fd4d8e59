// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Recording.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lv2host
{
namespace
{
    using TypedText = Recording::Value;

    // "TYPE/SIZE=VALUE", as the recorder writes a typed value.
    TypedText splitTyped (const std::string& token)
    {
        const auto slash = token.rfind ('/', token.find ('='));
        const auto equals = token.find ('=', slash);

        if (slash == std::string::npos || equals == std::string::npos)
            throw std::invalid_argument ("not TYPE/SIZE=VALUE: " + token);

        return { token.substr (0, slash), static_cast<uint32_t> (std::stoul (token.substr (slash + 1, equals - slash - 1))),
                 token.substr (equals + 1) };
    }

    bool is (const std::string& type, const char* uri) { return type == uri; }

    /** The bytes of a recorded value; a URID value is a URI, mapped with the player's map. */
    std::vector<uint8_t> bytesOf (const TypedText& value, UridMap* urids)
    {
        if (is (value.type, LV2_ATOM__URID) && value.size == 4 && urids != nullptr)
        {
            const auto urid = urids->map (value.text.c_str());
            std::vector<uint8_t> bytes (sizeof (urid));
            std::memcpy (bytes.data(), &urid, sizeof (urid));
            return bytes;
        }

        const auto number = (is (value.type, LV2_ATOM__Float) && value.size == 4) || (is (value.type, LV2_ATOM__Double) && value.size == 8)
                            || ((is (value.type, LV2_ATOM__Int) || is (value.type, LV2_ATOM__Long) || is (value.type, LV2_ATOM__Bool))
                                && (value.size == 4 || value.size == 8));

        if (number)
            return OptionValue::number ("", value.type.c_str(), value.size, std::stod (value.text)).bytes;

        if (value.text.size() != 2 * value.size)
            throw std::invalid_argument ("a value that is not " + std::to_string (value.size) + " bytes: " + value.text);

        std::vector<uint8_t> bytes (value.size);

        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t> (std::stoul (value.text.substr (2 * i, 2), nullptr, 16));

        return bytes;
    }

    /** The atom input of one run as the host gave it: its messages in a sequence, or, with none, the
        header the host left there (a chunk, or an empty one). */
    void writeAtomInput (LV2_Atom_Forge& forge, UridMap& urids, uint8_t* buffer, size_t size, const Recording::Step& step,
                         bool withMessages)
    {
        if (step.events.empty() && step.inputType != LV2_ATOM__Sequence)
        {
            *reinterpret_cast<LV2_Atom*> (buffer) = { step.inputSize, urids.map (step.inputType.c_str()) };
            return;
        }

        lv2_atom_forge_set_buffer (&forge, buffer, size);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        for (const auto& event : withMessages ? step.events : std::vector<Recording::Event> {})
        {
            lv2_atom_forge_frame_time (&forge, event.frame);

            if (event.objectType.empty())
            {
                lv2_atom_forge_atom (&forge, 0, urids.map (event.type.c_str()));
                continue;
            }

            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, urids.map (event.objectType.c_str()));

            for (const auto& property : event.properties)
            {
                const auto bytes = bytesOf (property.value, &urids);
                lv2_atom_forge_key (&forge, urids.map (property.key.c_str()));
                lv2_atom_forge_atom (&forge, property.value.size, urids.map (property.value.type.c_str()));
                lv2_atom_forge_write (&forge, bytes.data(), property.value.size);
            }

            lv2_atom_forge_pop (&forge, &object);
        }

        lv2_atom_forge_pop (&forge, &sequence);
    }

    std::vector<std::string> words (const std::string& line)
    {
        std::istringstream in (line);
        std::vector<std::string> result;

        for (std::string word; in >> word;)
            result.push_back (word);

        return result;
    }

    std::string after (const std::string& word, const std::string& prefix)
    {
        if (word.rfind (prefix, 0) != 0)
            throw std::invalid_argument ("expected " + prefix + "...: " + word);

        return word.substr (prefix.size());
    }
} // namespace

Recording Recording::load (const std::string& path)
{
    std::ifstream file (path);

    if (! file)
        throw std::runtime_error ("cannot read " + path);

    Recording recording;
    int lineNumber = 0;

    for (std::string line; std::getline (file, line);)
    {
        ++lineNumber;
        const auto w = words (line);

        if (w.empty())
            continue;

        try
        {
            if (w[0] == "#")
            {
                if (w.size() >= 3 && w[1] == "host")
                    recording.host = w[2];
            }
            else if (w[0] == "instantiate")
            {
                // A host that tries an instance before the one it runs (ecasound, PipeWire): the last
                // instance is the session.
                const auto host = recording.host;
                recording = Recording {};
                recording.host = host;
                recording.sampleRate = std::stod (after (w.at (1), "rate="));
            }
            else if (w[0] == "feature")
            {
                const auto& uri = w.at (1);

                if (w.size() > 2 && w[2] == "null")
                    recording.datalessFeatures.push_back (uri); // lv2file gives urid:unmap so
                else if (uri == LV2_OPTIONS__options)
                    recording.givesOptions = true;
                else if (uri == LV2_URID__unmap)
                    recording.givesUnmap = true;
                else if (uri == LV2_URID__map)
                    recording.givesMap = true;
                // Features with data of other kinds (a log, a worker) are left out: the plug-in uses
                // none of them.
            }
            else if (w[0] == "option")
            {
                const auto typed = splitTyped (w.at (4));
                recording.options.push_back ({ after (w.at (3), "key="), typed.type, bytesOf (typed, nullptr) });
            }
            else if (w[0] == "connect")
            {
                Step step (Step::Kind::connect);
                step.port = static_cast<uint32_t> (std::stoul (w.at (1)));
                step.buffer = w.at (2) == "null" ? 0 : std::stoi (after (w[2], "buffer"));
                recording.steps.push_back (step);
            }
            else if (w[0] == "activate" || w[0] == "deactivate")
            {
                recording.steps.emplace_back (w[0] == "activate" ? Step::Kind::activate : Step::Kind::deactivate);
            }
            else if (w[0] == "run")
            {
                Step step (Step::Kind::run);
                step.frames = static_cast<uint32_t> (std::stoul (w.at (1)));

                for (size_t i = 2; i < w.size(); ++i)
                {
                    if (w[i].rfind ("control", 0) == 0)
                    {
                        const auto equals = w[i].find ('=');
                        step.controls.emplace_back (std::stoul (w[i].substr (7, equals - 7)), std::stof (w[i].substr (equals + 1)));
                    }
                    else if (w[i].rfind ("in=", 0) == 0 || w[i].rfind ("out=", 0) == 0)
                    {
                        const auto input = w[i][0] == 'i';
                        const auto header = w[i].substr (input ? 3 : 4);
                        const auto slash = header.rfind ('/');
                        (input ? step.inputType : step.outputType) = header.substr (0, slash);
                        (input ? step.inputSize : step.outputSize) = static_cast<uint32_t> (std::stoul (header.substr (slash + 1)));
                    }
                }

                recording.steps.push_back (step);
            }
            else if (w[0] == "event")
            {
                if (recording.steps.empty() || recording.steps.back().kind != Step::Kind::run)
                    throw std::invalid_argument ("an event outside a run");

                Event event { std::stoll (w.at (1)), w.at (2), {}, {} };

                if (w.size() > 3)
                    event.objectType = w[3];

                // KEY|TYPE/SIZE=VALUE
                for (size_t i = 4; i < w.size(); ++i)
                {
                    const auto bar = w[i].find ('|');

                    if (bar == std::string::npos)
                        throw std::invalid_argument ("not KEY|TYPE/SIZE=VALUE: " + w[i]);

                    event.properties.push_back ({ w[i].substr (0, bar), splitTyped (w[i].substr (bar + 1)) });
                }

                recording.steps.back().events.push_back (event);
            }
            else if (w[0] == "repeat")
            {
                if (recording.steps.empty() || recording.steps.back().kind != Step::Kind::run)
                    throw std::invalid_argument ("a repeat that follows no run");

                recording.steps.back().times += std::stol (w.at (1));
            }
            else if (w[0] != "cleanup")
            {
                throw std::invalid_argument ("unknown call " + w[0]);
            }
        }
        catch (const std::exception& e)
        {
            throw std::runtime_error (path + ":" + std::to_string (lineNumber) + ": " + e.what());
        }
    }

    return recording;
}

int64_t Recording::totalFrames() const
{
    int64_t frames = 0;

    for (const auto& step : steps)
        if (step.kind == Step::Kind::run)
            frames += static_cast<int64_t> (step.frames) * step.times;

    return frames;
}

Recording::Outcome Recording::play (World& world, UridMap& urids, const LilvPlugin* plugin, float input) const
{
    Outcome outcome;
    InstanceFeatures features (urids, givesOptions, options, datalessFeatures, givesUnmap, givesMap);
    auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features.get());

    if (instance == nullptr)
        return outcome;

    outcome.instantiated = true;

    // Every buffer the host used, large enough for its longest run and for atom sequences.
    int numBuffers = 0;
    uint32_t longestRun = 0;

    for (const auto& step : steps)
    {
        numBuffers = std::max (numBuffers, step.buffer);
        longestRun = std::max (longestRun, step.frames);
    }

    const auto bufferBytes = std::max<size_t> (longestRun * sizeof (float), 65536);
    std::vector<std::vector<uint64_t>> buffers (static_cast<size_t> (numBuffers) + 1, std::vector<uint64_t> (bufferBytes / 8));

    enum class Kind { audioIn, audioOut, atomIn, atomOut, other };
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<Kind> kinds (numPorts, Kind::other);
    std::vector<int> connectedTo (numPorts, 0);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const auto isInput = lilv_port_is_a (plugin, port, world.uri (LV2_CORE__InputPort));

        if (lilv_port_is_a (plugin, port, world.uri (LV2_CORE__AudioPort)))
            kinds[i] = isInput ? Kind::audioIn : Kind::audioOut;
        else if (lilv_port_is_a (plugin, port, world.uri (LV2_ATOM__AtomPort)))
            kinds[i] = isInput ? Kind::atomIn : Kind::atomOut;

        if (kinds[i] == Kind::audioOut)
            outcome.outputs.emplace_back (i, std::vector<float> {});
    }

    const auto bytesAt = [&] (uint32_t port) { return reinterpret_cast<uint8_t*> (buffers[static_cast<size_t> (connectedTo[port])].data()); };
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.mapFeature);
    bool active = false;

    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case Step::Kind::connect:
                if (step.port < numPorts)
                    connectedTo[step.port] = step.buffer;

                lilv_instance_connect_port (instance, step.port, step.buffer == 0 ? nullptr : buffers[static_cast<size_t> (step.buffer)].data());
                break;

            case Step::Kind::activate:
                lilv_instance_activate (instance);
                active = true;
                break;

            case Step::Kind::deactivate:
                lilv_instance_deactivate (instance);
                active = false;
                break;

            case Step::Kind::run:
                for (long time = 0; time < step.times; ++time)
                {
                    for (uint32_t port = 0; port < numPorts; ++port)
                    {
                        if (connectedTo[port] == 0)
                            continue;

                        if (kinds[port] == Kind::audioIn)
                            std::fill_n (reinterpret_cast<float*> (bytesAt (port)), step.frames, input);
                        else if (kinds[port] == Kind::atomOut && ! step.outputType.empty())
                            *reinterpret_cast<LV2_Atom*> (bytesAt (port)) = { step.outputSize, urids.map (step.outputType.c_str()) };
                        else if (kinds[port] == Kind::atomIn && ! step.inputType.empty())
                            writeAtomInput (forge, urids, bytesAt (port), bufferBytes, step, time == 0); // repeats send no message
                    }

                    for (const auto& [port, value] : step.controls)
                        if (port < numPorts && connectedTo[port] != 0 && kinds[port] == Kind::other)
                            std::memcpy (bytesAt (port), &value, sizeof (float));

                    lilv_instance_run (instance, step.frames);
                    ++outcome.runs;

                    for (auto& [port, samples] : outcome.outputs)
                        if (connectedTo[port] != 0)
                        {
                            const auto* out = reinterpret_cast<const float*> (bytesAt (port));
                            samples.insert (samples.end(), out, out + step.frames);
                        }
                }
                break;
        }
    }

    if (active)
        lilv_instance_deactivate (instance);

    lilv_instance_free (instance);
    return outcome;
}

} // namespace lv2host
