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

namespace
{
    /** The transport of each block in turn, the same for both formats' renders. */
    class Timeline
    {
    public:
        explicit Timeline (const Session& s) : session (s) {}

        Transport at (int start)
        {
            while (next < session.changes.size() && session.changes[next].atSample <= start)
                current = session.changes[next++].transport;

            return current;
        }

        void advance (int numSamples)
        {
            if (current.playing && current.hasTempo && current.hasBeats)
                current.quarterNotes += numSamples * current.tempo / (60.0 * session.sampleRate);
        }

    private:
        const Session& session;
        size_t next = 0;
        Transport current;
    };

    template <typename ProcessBlock>
    std::vector<float> render (int numSamples, const Session& session, ProcessBlock&& processBlock)
    {
        std::vector<float> gains;
        std::vector<std::vector<float>> buffer (session.channels, std::vector<float> (static_cast<size_t> (session.blockSize)));
        Timeline timeline (session);

        for (int start = 0; start < numSamples; start += session.blockSize)
        {
            const auto n = std::min (session.blockSize, numSamples - start);

            for (auto& channel : buffer)
                std::fill (channel.begin(), channel.end(), 1.0f);

            auto transport = timeline.at (start);
            processBlock (buffer, n, transport);
            gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + n);
            timeline.advance (n);
        }

        return gains;
    }
} // namespace

std::vector<float> renderGains (PluginInstance& instance, int numSamples, const Session& session)
{
    return render (numSamples, session, [&] (auto& buffer, int n, const Transport& transport)
                   { instance.process (buffer, nullptr, static_cast<uint32_t> (n), transport); });
}

std::vector<float> renderVst3Gains (int numSamples, const Session& session)
{
    vst3host::Layout layout;
    layout.mainChannels = static_cast<int> (session.channels);
    auto plugin = vst3test::preparedInstance (session.sampleRate, layout, session.blockSize);

    if (plugin == nullptr)
        return {};

    return render (numSamples, session, [&] (auto& buffer, int n, const Transport& transport)
                   {
                       if (! transport.present)
                       {
                           plugin->processWithContext (buffer, nullptr, n, nullptr);
                           return;
                       }

                       vst3host::Transport vst3;
                       vst3.playing = transport.playing;
                       vst3.tempoValid = transport.hasTempo;
                       vst3.positionValid = transport.hasBeats;
                       vst3.tempo = transport.tempo;
                       vst3.ppqPosition = claphost::onBeatGrid (transport.quarterNotes);
                       plugin->process (buffer, nullptr, n, vst3); });
}

} // namespace claptest
