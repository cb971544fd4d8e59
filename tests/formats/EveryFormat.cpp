// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EveryFormat.h"

#include "ClapAnyPlugin.h"
#include "ClapFixture.h"
#include "StateContainer.h"
#include "Vst3AnyPlugin.h"
#include "Vst3Fixture.h"

#if TOVIDRELL_WITH_LV2
 #include "Lv2AnyPlugin.h"
 #include "Lv2Fixture.h"
#endif

#include <algorithm>
#include <cmath>
#include <regex>

namespace formats
{
namespace
{
    template <typename Instance, typename Adapter>
    std::unique_ptr<anyhost::Plugin> adapted (std::unique_ptr<Instance> instance)
    {
        // A failed creation stays null instead of becoming an adapter around nothing, so callers
        // need only one null check.
        return instance != nullptr ? std::make_unique<Adapter> (std::move (instance)) : nullptr;
    }

    std::vector<uint8_t> asTheyAre (anyhost::Plugin&, const std::vector<uint8_t>& processorBytes) { return processorBytes; }
} // namespace

std::vector<Format> everyFormat()
{
    // The order counts: the liberties suite takes the front entry as its VST3 reference, so VST3
    // has to stay first.
    std::vector<Format> formats;

    // The VST3 module takes the processor's bytes alone as well as in its container.
    formats.push_back ({ "VST3",
                         [] { return adapted<vst3host::PluginInstance, vst3host::AnyPlugin> (vst3test::createInstance()); },
                         asTheyAre,
                         [] (const std::vector<uint8_t>& state)
                         {
                             const auto stored = vst3test::parseStoredState (state);
                             // A state that does not parse gives no bytes, which savedMixPercent
                             // then reports as NaN.
                             return stored.has_value() ? stored->chunk : std::vector<uint8_t>();
                         },
                         false,
                         1,
                         false,
                         {} });

    // The state is the processor's bytes themselves, so both conversions hand them through
    // unchanged.
    formats.push_back ({ "CLAP",
                         [] { return adapted<claphost::PluginInstance, claphost::AnyPlugin> (claptest::createInstance()); },
                         asTheyAre,
                         [] (const std::vector<uint8_t>& state) { return state; },
                         true,
                         0,
                         false,
                         claphost::onBeatGrid });

#if TOVIDRELL_WITH_LV2
    formats.push_back ({ "LV2",
                         []() -> std::unique_ptr<anyhost::Plugin>
                         {
                             if (lv2test::plugin() == nullptr)
                                 return nullptr;

                             return std::make_unique<lv2host::AnyPlugin> (lv2test::world(), lv2test::urids(), lv2test::plugin());
                         },
                         [] (anyhost::Plugin& plugin, const std::vector<uint8_t>& processorBytes)
                         {
                             // The instance's own saved state is the frame the given bytes are put
                             // into, so the instance must be able to save when this is called.
                             const auto saved = plugin.saveState();
                             const auto turtle = lv2test::withProcessorBytes ({ saved.begin(), saved.end() }, processorBytes);
                             return std::vector<uint8_t> (turtle.begin(), turtle.end());
                         },
                         [] (const std::vector<uint8_t>& state)
                         {
                             const auto text = lv2test::fromStateText (lv2test::stateText ({ state.begin(), state.end() }));
                             return std::vector<uint8_t> (text.begin(), text.end());
                         },
                         false,
                         0,
                         true,
                         {} });
#endif

    return formats;
}

std::string nameOf (const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

std::unique_ptr<anyhost::Plugin> instanceWithMix (const Format& format, double percent, double sampleRate, int maxBlockSize)
{
    auto plugin = format.create();

    // The short circuit keeps prepare from being called on null. Mix is set only after this
    // succeeds, since an LV2 instance does not exist earlier.
    if (plugin == nullptr || ! plugin->prepare (sampleRate, maxBlockSize, {}))
        return nullptr;

    setMix (*plugin, percent);
    return plugin;
}

// Percent to the normalised range: 60 becomes 0.6, and mixPercent multiplies it back.
void setMix (anyhost::Plugin& plugin, double percent) { plugin.setParameter ("Mix", percent / 100.0); }

double mixPercent (anyhost::Plugin& plugin) { return plugin.parameter ("Mix") * 100.0; }

double savedMixPercent (const Format& format, anyhost::Plugin& plugin)
{
    // Goes through a full save, so it shows what a restore would get, which can be checked against
    // what mixPercent reads from the parameter.
    const auto bytes = format.processorBytesOf (plugin.saveState());
    const std::string text (bytes.begin(), bytes.end());

    // A Mix without a value restores as the default, as the processor reads it.
    std::smatch param;

    // NaN equals no number, so a state without the parameter cannot pass for some real Mix.
    if (! std::regex_search (text, param, std::regex (R"re(<PARAM id="mix"( value="([^"]*)")?)re")))
        return std::nan ("");

    // Group 1 is the optional attribute and group 2 the text inside its quotes: value="30" gives
    // 30, while a bare id="mix" leaves group 1 unmatched and gives 100.
    return param[1].matched ? std::strtod (param[2].str().c_str(), nullptr) : 100.0;
}

std::vector<float> renderGains (anyhost::Plugin& plugin, anyhost::Timeline timeline, int numSamples, int blockSize)
{
    std::vector<float> gains;
    anyhost::Channels buffer (2, std::vector<float> (static_cast<size_t> (blockSize)));

    // The block length must be above zero, or start would never advance, and within the maximum
    // the instance was prepared for. The timeline is this function's own copy, so the caller's
    // does not move.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        anyhost::Block block;
        // The last block may be short: 1000 samples in blocks of 512 are rendered as 512 and then
        // 488.
        block.numSamples = std::min (blockSize, numSamples - start);
        timeline.beginBlock (start);
        block.transport = timeline.transport();

        // Processing leaves its output in this buffer, so the ones are written afresh; otherwise
        // the next block would be fed gains and not a constant.
        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 1.0f);

        // What was rendered so far is returned, so a result shorter than numSamples tells the
        // caller that a block was refused.
        if (! plugin.process (buffer, nullptr, block))
            return gains;

        // Takes the left channel, and only the samples of this block; after a short block the rest
        // of the buffer is not output.
        gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + block.numSamples);
        timeline.endBlock (block.numSamples);
    }

    return gains;
}

} // namespace formats
