// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapFixture.h"
#include "Vst3Fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace claptest
{
std::string clapPath()
{
    if (const auto* fromEnvironment = std::getenv ("TOVIDRELL_CLAP"))
        return fromEnvironment;

    return TOVIDRELL_BUILT_CLAP;
}

claphost::Module* module()
{
    static std::string error;
    static const auto loaded = claphost::Module::load (clapPath(), error);
    return loaded.get();
}

std::string pluginId()
{
    const auto* factory = module() != nullptr ? module()->factory() : nullptr;

    if (factory == nullptr || factory->get_plugin_count (factory) == 0)
        return {};

    return factory->get_plugin_descriptor (factory, 0)->id;
}

std::unique_ptr<PluginInstance> createInstance (HostOptions options)
{
    if (module() == nullptr)
        return nullptr;

    auto instance = std::make_unique<PluginInstance> (*module(), pluginId(), options);
    return instance->isValid() ? std::move (instance) : nullptr;
}

std::unique_ptr<PluginInstance> preparedInstance (double sampleRate, uint32_t maxBlockSize, Layout layout)
{
    auto instance = createInstance();

    if (instance != nullptr && ! instance->prepare (sampleRate, maxBlockSize, layout))
        return nullptr;

    return instance;
}

std::unique_ptr<PluginInstance> instanceWithMix (double percent)
{
    auto instance = preparedInstance();

    if (instance != nullptr)
        setMix (*instance, percent);

    return instance;
}

clap_id mixId()
{
    static const auto id = []
    {
        auto instance = createInstance();
        return instance != nullptr ? instance->findParameter ("Mix") : CLAP_INVALID_ID;
    }();
    return id;
}

void setMix (PluginInstance& instance, double percent)
{
    claphost::InputEvents events;
    claphost::OutputEvents out;
    events.addParamValue (mixId(), percent / 100.0);
    instance.flush (events, out);
}

double mixPercent (const PluginInstance& instance)
{
    return instance.parameterValue (mixId()) * 100.0;
}

std::vector<float> renderGains (PluginInstance& instance, int numSamples, const Session& session)
{
    std::vector<float> gains;
    std::vector<std::vector<float>> buffer (session.channels, std::vector<float> (static_cast<size_t> (session.blockSize)));
    anyhost::Timeline timeline (session.changes, session.sampleRate);

    for (int start = 0; start < numSamples; start += session.blockSize)
    {
        const auto n = std::min (session.blockSize, numSamples - start);

        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 1.0f);

        timeline.beginBlock (start);
        instance.process (buffer, nullptr, static_cast<uint32_t> (n), timeline.transport());
        gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + n);
        timeline.endBlock (n);
    }

    return gains;
}

std::vector<float> renderVst3Gains (int numSamples, const Session& session)
{
    return vst3test::renderAlong ({ session.changes, session.sampleRate }, numSamples, session.sampleRate, session.blockSize,
                                  static_cast<int> (session.channels), claphost::onBeatGrid);
}

} // namespace claptest
