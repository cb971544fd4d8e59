// SPDX-License-Identifier: AGPL-3.0-or-later
// The CLAP as a CLAP host meets it: its entry and factory, ports, parameters, processing
// against the VST3 module, parameter events and flushes.

#include "ClapFixture.h"
#include "Vst3Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace claptest
{
namespace
{
    std::string clapText (const PluginInstance& instance, double value)
    {
        const auto* params = instance.extension<clap_plugin_params> (CLAP_EXT_PARAMS);
        char text[CLAP_NAME_SIZE] {};
        EXPECT_TRUE (params->value_to_text (instance.plugin, mixId(), value, text, sizeof (text)));
        return text;
    }

    clap_audio_port_info portInfo (const PluginInstance& instance, uint32_t index, bool isInput)
    {
        clap_audio_port_info info {};
        const auto* ports = instance.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
        EXPECT_TRUE (ports != nullptr && ports->get (instance.plugin, index, isInput, &info));
        return info;
    }
} // namespace

TEST (ClapEntry, OffersOnePluginWithItsIdentity)
{
    auto* loaded = module();
    ASSERT_NE (loaded, nullptr) << clapPath();
    EXPECT_TRUE (clap_version_is_compatible (loaded->entry().clap_version));

    const auto* factory = loaded->factory();
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_EQ (loaded->entry().get_factory ("no.such.factory"), nullptr);

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, "com.quillfen.tovidrell");
    EXPECT_STREQ (descriptor->name, "ToviDrell");
    EXPECT_STREQ (descriptor->vendor, "Quillfen");
    EXPECT_STREQ (descriptor->version, TOVIDRELL_VERSION);
    EXPECT_STREQ (descriptor->url, "");
    EXPECT_STREQ (descriptor->manual_url, "");
    EXPECT_STREQ (descriptor->support_url, "");
    EXPECT_STREQ (descriptor->description, "Ducks the audio on every quarter note, in time with the host");

    std::set<std::string> features;
    for (auto* const* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::set<std::string> { "audio-effect", "tremolo", "stereo", "mono" }));

    // Another ID makes nothing.
    claphost::HostServices services ({});
    EXPECT_EQ (factory->create_plugin (factory, services.host(), "com.quillfen.other"), nullptr);
}

TEST (ClapPorts, MainStereoOrMonoTheSameBothWaysAndASidechainThatIsNotMain)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto* ports = instance->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    ASSERT_EQ (ports->count (instance->plugin, true), 2u);
    ASSERT_EQ (ports->count (instance->plugin, false), 1u);

    const auto input = portInfo (*instance, 0, true), sidechain = portInfo (*instance, 1, true), output = portInfo (*instance, 0, false);
    EXPECT_STREQ (input.name, "Input");
    EXPECT_STREQ (sidechain.name, "Sidechain");
    EXPECT_STREQ (output.name, "Output");
    EXPECT_EQ (input.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ (output.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ (sidechain.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_EQ (input.in_place_pair, output.id);

    for (const auto& port : { input, sidechain, output })
    {
        EXPECT_EQ (port.channel_count, 2u) << port.name;
        EXPECT_STREQ (port.port_type, CLAP_PORT_STEREO) << port.name;
    }

    // The configurations a host offers its user: stereo and mono, the same width both ways.
    const auto* configs = instance->extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (instance->plugin), 2u);
    const uint32_t widths[] { 2, 1 };

    for (uint32_t i = 0; i < 2; ++i)
    {
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (instance->plugin, i, &config));
        EXPECT_STREQ (config.name, i == 0 ? "Stereo" : "Mono");
        EXPECT_EQ (config.input_port_count, 2u);
        EXPECT_EQ (config.output_port_count, 1u);
        EXPECT_TRUE (config.has_main_input && config.has_main_output);
        EXPECT_EQ (config.main_input_channel_count, widths[i]);
        EXPECT_EQ (config.main_output_channel_count, widths[i]);
    }

    clap_audio_ports_config beyond {};
    EXPECT_FALSE (configs->get (instance->plugin, 2, &beyond));
    EXPECT_FALSE (configs->select (instance->plugin, 2));

    // Mono, chosen: the ports say so; while active, no configuration can be chosen.
    ASSERT_TRUE (instance->prepare (48000.0, 512, { 1 }));
    EXPECT_EQ (portInfo (*instance, 0, true).channel_count, 1u);
    EXPECT_STREQ (portInfo (*instance, 0, false).port_type, CLAP_PORT_MONO);
    EXPECT_FALSE (configs->select (instance->plugin, 0));
}

TEST (ClapPorts, NoLatencyAndTheTailTheVst3ModuleReports)
{
    auto instance = preparedInstance (44100.0);
    ASSERT_NE (instance, nullptr);
    const auto* latency = instance->extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    const auto* tail = instance->extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (latency->get (instance->plugin), 0u);

    auto vst3 = vst3test::preparedInstance (44100.0);
    ASSERT_NE (vst3, nullptr);
    EXPECT_EQ (tail->get (instance->plugin), vst3->processor->getTailSamples());
    EXPECT_EQ (latency->get (instance->plugin), vst3->processor->getLatencySamples());
}

TEST (ClapParams, MixAsTheVst3ModuleOffersIt)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto* params = instance->extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    // Mix alone: the wrapper offers no bypass parameter (hosts bypass a CLAP themselves).
    ASSERT_EQ (params->count (instance->plugin), 1u);
    clap_param_info info {};
    ASSERT_TRUE (params->get_info (instance->plugin, 0, &info));
    EXPECT_STREQ (info.name, "Mix");
    EXPECT_EQ (info.id, vst3test::mixId()) << "the same ID as the VST3's";
    EXPECT_EQ (info.min_value, 0.0);
    EXPECT_EQ (info.max_value, 1.0);

    const auto vst3Info = vst3test::parameterInfoWhere ([] (const auto& i)
                                                        { return i.id == vst3test::mixId(); });
    ASSERT_TRUE (vst3Info.has_value());
    EXPECT_DOUBLE_EQ (info.default_value, vst3Info->defaultNormalizedValue);
    EXPECT_EQ (vst3Info->stepCount, 0) << "continuous in both formats";
    EXPECT_EQ (info.flags & CLAP_PARAM_IS_STEPPED, 0u);
    EXPECT_EQ (info.flags & CLAP_PARAM_IS_AUTOMATABLE, CLAP_PARAM_IS_AUTOMATABLE);
    EXPECT_DOUBLE_EQ (instance->parameterValue (info.id), 1.0);

    auto vst3 = vst3test::createInstance();
    ASSERT_NE (vst3, nullptr);

    for (const auto value : { 0.0, 0.001, 0.005, 0.375, 0.5, 0.9999, 1.0 })
        EXPECT_EQ (clapText (*instance, value), vst3test::mixText (*vst3, value)) << value;

    // Typed text: the same value as the VST3's, or Mix as it is for text that holds no number.
    setMix (*instance, 40.0);
    vst3test::setMix (*vst3, 40.0);

    for (const auto* typed : { "75", "75 %", "12.5%", "-5", "150", "abc", "", "1e999", "nan" })
    {
        double clapValue = -1.0;
        ASSERT_TRUE (params->text_to_value (instance->plugin, info.id, typed, &clapValue)) << typed;
        EXPECT_NEAR (clapValue, vst3test::mixValueForText (*vst3, typed).value_or (-1.0), 1e-7) << typed;
    }

    // An ID the plug-in never gave is refused.
    double value = 0.0;
    EXPECT_FALSE (params->get_value (instance->plugin, info.id + 1, &value));
}

TEST (ClapProcessing, SoundsExactlyAsTheVst3ModuleWithWhatOnlyClapSays)
{
    auto playing = [] (double tempo, double quarterNotes)
    {
        Transport t;
        t.tempo = tempo;
        t.quarterNotes = quarterNotes;
        return t;
    };
    auto noTempo = playing (150.0, 0.0);
    noTempo.hasTempo = false;
    auto noPosition = playing (150.0, 0.0);
    noPosition.hasPosition = false;

    struct Case
    {
        const char* what;
        Session session;
    };

    const Case cases[] {
        // What only CLAP's ports and transport flags say; the rest is in every format's suite.
        { "mono", { { { 0, playing (120.0, 0.0) } }, 48000.0, 512, 1 } },
        { "a transport without a tempo", { { { 0, noTempo } } } },
        { "a transport without a position", { { { 0, noPosition } } } },
    };

    constexpr int numSamples = 3 * 48000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto clap = preparedInstance (c.session.sampleRate, static_cast<uint32_t> (c.session.blockSize), { static_cast<int> (c.session.channels) });
        ASSERT_NE (clap, nullptr);

        const auto fromClap = renderGains (*clap, numSamples, c.session);
        const auto fromVst3 = renderVst3Gains (numSamples, c.session);
        ASSERT_EQ (fromVst3.size(), static_cast<size_t> (numSamples));

        const auto at = vst3test::firstDifference (fromClap, fromVst3);
        EXPECT_EQ (at, -1) << "CLAP " << fromClap[(size_t) std::max (at, 0)] << ", VST3 " << fromVst3[(size_t) std::max (at, 0)];
    }
}

TEST (ClapParams, ValuesArriveByEventsInABlockAndByFlushOutsideOne)
{
    auto instance = preparedInstance();
    ASSERT_NE (instance, nullptr);

    // Mix 0 by an event in a playing block: that block is not ducked at all.
    claphost::InputEvents events;
    events.addParamValue (mixId(), 0.0);
    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 1.0f));
    EXPECT_EQ (instance->process (audio, nullptr, 512, Transport {}, &events), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (audio[0][100], 1.0f);
    EXPECT_DOUBLE_EQ (mixPercent (*instance), 0.0);

    // Values that are no number change nothing.
    for (const auto value : { std::nan (""), -std::nan ("") })
    {
        events.clear();
        events.addParamValue (mixId(), value);
        instance->process (audio, nullptr, 512, Transport {}, &events);
        EXPECT_DOUBLE_EQ (mixPercent (*instance), 0.0);
    }

    // Audio stopped: a flush sets Mix, and the state saves it.
    instance->stop();
    claphost::OutputEvents out;
    events.clear();
    events.addParamValue (mixId(), 0.25);
    instance->flush (events, out);
    EXPECT_DOUBLE_EQ (mixPercent (*instance), 25.0);

    events.clear();
    events.addParamValue (mixId(), std::nan (""));
    instance->flush (events, out);
    EXPECT_DOUBLE_EQ (mixPercent (*instance), 25.0);

    auto restored = createInstance();
    ASSERT_TRUE (restored->loadState (instance->saveState()));
    EXPECT_NEAR (mixPercent (*restored), 25.0, 1e-6);
}

TEST (ClapParams, AChangeFromThePluginItselfReachesTheHostAsAValueEvent)
{
    // A restored state moves Mix from inside the plug-in, as its editor does: the host is asked
    // for a flush and gets the new value from it.
    auto source = createInstance();
    ASSERT_NE (source, nullptr);
    setMix (*source, 30.0);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->services.flushRequested = false;
    ASSERT_TRUE (instance->loadState (source->saveState()));
    EXPECT_TRUE (instance->services.flushRequested.load());

    claphost::InputEvents none;
    claphost::OutputEvents out;
    instance->flush (none, out);

    bool found = false;
    for (const auto& event : out.received())
        if (event.header.type == CLAP_EVENT_PARAM_VALUE && event.paramValue.param_id == mixId())
            found = std::abs (event.paramValue.value - 0.3) < 1e-6;

    EXPECT_TRUE (found);
}

} // namespace claptest
