// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Fixture.h"

#include "BundleWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <regex>

namespace lv2test
{

std::string bundlePath()
{
    // Read on each call, but world() loads the bundle once, so a change to the variable after the
    // first world() call no longer affects the loaded bundle.
    if (const auto* fromEnvironment = std::getenv ("TOVIDRELL_LV2_BUNDLE"))
        return fromEnvironment;

    return TOVIDRELL_BUILT_LV2_BUNDLE;
}

lv2host::World& world()
{
    // Only the bundle and the LV2 vocabularies: an installed copy of the plug-in, or another
    // plug-in's bundle, must not stand in for the one under test.
    static lv2host::BundleWorld loaded (bundlePath());
    return loaded.world;
}

lv2host::UridMap& urids()
{
    // One map for the whole process: an instance is created with it and setMixByMessage takes its
    // key from it, so both use the same number for a URI.
    static lv2host::UridMap map;
    return map;
}

const char* pluginUri() { return TOVIDRELL_LV2_URI; }

uint32_t mixPort()
{
    static const auto index = []
    {
        lv2host::World::ControlPort port;
        // UINT32_MAX stands for a missing plug-in or a missing Mix port; either result is kept for
        // the rest of the process.
        return plugin() != nullptr && world().findControlPort (plugin(), "Mix", port) ? port.index : UINT32_MAX;
    }();
    return index;
}

const char* mixUri()
{
    // Static, so that the pointer returned from c_str() stays valid after the call.
    static const auto uri = std::string (pluginUri()) + ":mix";
    return uri.c_str();
}

const LilvPlugin* plugin()
{
    static const auto* found = []
    {
        const auto* p = world().findPlugin (pluginUri());

        // lilv reads a plug-in's data files when it is first asked about it; queries of the
        // world (parameters, the project) need them read.
        if (p != nullptr)
            lilv_world_load_resource (world().world, lilv_plugin_get_uri (p));

        return p;
    }();
    return found;
}

std::unique_ptr<PluginInstance> createInstance (double sampleRate, int maxBlockSize)
{
    auto instance = std::make_unique<PluginInstance> (world(), urids(), plugin(), sampleRate, maxBlockSize);
    // The move is needed because the conditional yields a new unique_ptr, which cannot be copied
    // from instance. An invalid instance is destroyed on return.
    return instance->isValid() ? std::move (instance) : nullptr;
}

std::unique_ptr<PluginInstance> instanceWithMix (double percent)
{
    auto instance = createInstance();

    if (instance != nullptr)
        setMix (*instance, percent);

    return instance;
}

void setMix (PluginInstance& instance, double percent)
{
    instance.setControl (mixPort(), static_cast<float> (percent));
    // One sample a channel, although the run has no frames, so that each channel has storage to
    // point at.
    std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
    instance.run (silence, nullptr, 0);
}

void runSilence (PluginInstance& instance, int numSamples)
{
    std::vector<std::vector<float>> silence (2, std::vector<float> (static_cast<size_t> (std::max (numSamples, 1)), 0.0f));
    instance.run (silence, nullptr, numSamples);
}

void setMixByMessage (PluginInstance& instance, double percent)
{
    // Unlike setMix, this leaves the control port's value as it was; the point only has to live
    // until run returns.
    const lv2host::ParameterPoint point { urids().map (lv2test::mixUri()), static_cast<float> (percent) };
    std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
    instance.run (silence, nullptr, 0, nullptr, &point, 1);
}

double savedMixPercent (PluginInstance& instance)
{
    // The state carries the processor's own bytes in base64; Mix is a value attribute in them.
    const auto text = stateText (instance.saveState());

    if (text.empty())
        return std::nan ("");

    const auto decoded = fromStateText (text);

    // A Mix without a value restores as the default, as the processor reads it.
    std::smatch param;

    // Group 1 is the whole optional attribute and group 2 its number: value="35.0" gives 35, while
    // a mix element without the attribute leaves group 1 unmatched and gives 100.
    if (! std::regex_search (decoded, param, std::regex (R"re(<PARAM id="mix"( value="([^"]*)")?)re")))
        return std::nan ("");

    return param[1].matched ? std::strtod (param[2].str().c_str(), nullptr) : 100.0;
}

namespace
{
    // The plug-in's base64 alphabet: six bits a character, from the lowest bit of the bytes.
    constexpr char stateAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
} // namespace

std::string stateText (const std::string& turtle)
{
    std::smatch found;
    return std::regex_search (turtle, found, std::regex (R"re(StateString>\s+"([^"]*)")re")) ? found[1].str() : std::string();
}

std::string withStateLiteral (const std::string& turtle, const std::string& literal)
{
    // The match includes the old quotes, so the literal has to bring its own, as
    // withProcessorBytes does.
    return std::regex_replace (turtle, std::regex (R"re(StateString>\s+"[^"]*")re"), "StateString> " + literal);
}

// The count is written as given and not compared with size, so a caller can produce a text whose
// count and bytes disagree.
std::string toStateText (const uint8_t* data, size_t size, const std::string& count)
{
    std::string text = count + ".";

    // A last group of fewer than six bits is filled with zeros. The single byte 255 with count "1"
    // becomes "1.+C": six set bits give 63, the remaining two give 3.
    for (size_t bit = 0; bit < size * 8; bit += 6)
    {
        int value = 0;

        for (size_t i = 0; i < 6 && bit + i < size * 8; ++i)
            value |= ((data[(bit + i) / 8] >> ((bit + i) % 8)) & 1) << i;

        text += stateAlphabet[value];
    }

    return text;
}

std::string withProcessorBytes (const std::string& turtle, const std::vector<uint8_t>& bytes)
{
    return withStateLiteral (turtle, "\"" + toStateText (bytes.data(), bytes.size(), std::to_string (bytes.size())) + "\"");
}

std::string fromStateText (const std::string& text)
{
    // Only the first dot separates the count, since the alphabet also uses a dot, for the value 0.
    // Text without a dot is decoded whole.
    const auto dot = text.find ('.');
    std::string bytes;
    int bits = 0, buffer = 0;

    for (auto c : text.substr (dot == std::string::npos ? 0 : dot + 1))
    {
        // strchr also finds the terminating null, so a zero character would otherwise pass as the
        // value 64. Characters outside the alphabet are skipped.
        const auto* position = c != 0 ? std::strchr (stateAlphabet, c) : nullptr;

        if (position == nullptr)
            continue;

        // New bits go above those left over, mirroring toStateText: "+C" gives 63 + (3 << 6) =
        // 255, one byte, with four zero bits left.
        buffer |= static_cast<int> (position - stateAlphabet) << bits;
        bits += 6;

        while (bits >= 8)
        {
            bytes += static_cast<char> (buffer & 0xff);
            buffer >>= 8;
            bits -= 8;
        }
    }

    // Fewer than eight bits can remain here; they are the encoder's padding and are dropped. The
    // count in front is not consulted.
    return bytes;
}

anyhost::Timeline timelineOf (const Session& session)
{
    auto before = session.changes.empty() ? anyhost::Transport::none() : anyhost::Transport();
    before.playing = false;
    return { session.changes, session.sampleRate, before };
}

std::vector<float> renderGains (PluginInstance& instance, int numSamples, const Session& session)
{
    std::vector<float> gains;
    std::vector<std::vector<float>> buffer (2, std::vector<float> (static_cast<size_t> (session.blockSize)));
    auto timeline = timelineOf (session);
    const auto& transport = timeline.transport();
    // A value no real beat has, so that the first block counts as a beat change if the transport
    // has started by then.
    auto lastWholeBeat = std::numeric_limits<int64_t>::min();

    for (int start = 0; start < numSamples; start += session.blockSize)
    {
        const auto n = std::min (session.blockSize, numSamples - start);

        // Refilled for every block because run leaves its output in the same buffer.
        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 1.0f);

        // LV2 hosts send a position when the transport changes; Ardour and Carla in every run too,
        // Qtractor in the first run after the whole beat changes.
        const auto changed = timeline.beginBlock (start);
        // Counted in the session's beat unit: with beatUnit 8, 1.5 quarter notes are beat 3. floor
        // keeps positions before zero apart, so -0.5 is beat -1 and not 0.
        const auto wholeBeat = static_cast<int64_t> (std::floor (transport.quarterNotes * session.beatUnit / 4.0));
        const auto beatChanged = session.onWholeBeatChange && timeline.started() && wholeBeat != lastWholeBeat;
        lastWholeBeat = wholeBeat;
        const auto send = changed || beatChanged || (timeline.started() && session.everyRun);
        TimePosition position;

        if (send)
        {
            position = TimePosition::of (transport, session.beatUnit, session.beatsPerBar);
            // Counts rendered frames from the start of the session, so it runs on through a locate
            // or a stop.
            position.frame = start;
            position.fields = session.fields;

            if (session.ticksPerBeat > 0.0)
                position.barBeat = std::round (position.barBeat * session.ticksPerBeat) / session.ticksPerBeat;
        }

        instance.run (buffer, nullptr, n, send ? &position : nullptr);
        gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + n);
        // Comes after the run, since the position sent describes the block's first frame; n can be
        // shorter than blockSize in the last block.
        timeline.endBlock (n);
    }

    return gains;
}

} // namespace lv2test
