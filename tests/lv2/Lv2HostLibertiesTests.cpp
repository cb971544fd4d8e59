// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"

#include <gtest/gtest.h>

#include <functional>

// What LV2 lets a host do with an instance's ports and runs, each done on
// purpose over the worked example (120 BPM from beat 0, constant one in, so each output sample is
// the gain applied), against the VST3 module playing the same timeline. The plug-in must neither
// crash nor touch memory outside the buffers (the sanitizer build runs these). Leaving optional
// ports unconnected is in Lv2OptionalPortsTests.cpp; what every format lets a host do is in
// tests/formats/. Here the host sends the time position only when the transport starts or resumes.

namespace lv2test
{
namespace
{
    constexpr int maxBlock = 512;

    /** What a host does through a session, run by run; the VST3 module is played the same way. */
    struct Script
    {
        double sampleRate = 48000.0;
        std::function<int (int run)> runLength = [] (int)
        { return maxBlock; };
        anyhost::BufferUse buffers;
        bool emptyRunBeforeEach = false;

        // Before this run the host deactivates the instance, restores the state it saved before
        // run 15, and activates it again; -1 for never.
        int reactivateAt = -1;
    };

    // Mix is set to 60 % in run 10 and to 30 % in run 40, so that a restored state shows.
    float mixFor (int run) { return run == 10 ? 60.0f : run == 40 ? 30.0f
                                                                  : -1.0f; }
    constexpr int saveBefore = 15;

    std::vector<float> playLv2 (const Script& script, int numSamples)
    {
        auto plugin = createInstance (script.sampleRate, maxBlock);

        if (plugin == nullptr)
            return {};

        plugin->buffers = script.buffers;
        std::vector<float> gains;
        std::vector<std::vector<float>> main (2, std::vector<float> (maxBlock)), none (2, std::vector<float> (1));
        std::string saved;
        double quarterNotes = 0.0;

        for (int run = 0, done = 0; done < numSamples; ++run)
        {
            if (run == saveBefore)
                saved = plugin->saveState();

            // A host that resumes sends where the transport is, as at the start.
            const auto resumes = run == script.reactivateAt;

            if (resumes)
            {
                plugin->deactivate();
                EXPECT_TRUE (plugin->restoreState (saved));
                plugin->activate();
            }

            if (script.emptyRunBeforeEach)
                plugin->run (none, nullptr, 0);

            const auto n = std::min (script.runLength (run), numSamples - done);
            // As the running beat, a double: a float's beat within the bar would move the resumed
            // timeline a fraction of a sample from the VST3 module's.
            auto position = TimePosition::atQuarterNote (quarterNotes, 120.0);
            position.frame = done;
            position.fields = TimePosition::Fields::runningBeat;
            const lv2host::ParameterPoint mix { urids().map (mixUri()), mixFor (run) };

            for (auto& channel : main)
                std::fill (channel.begin(), channel.end(), 1.0f);

            plugin->run (main, nullptr, n, run == 0 || resumes ? &position : nullptr, &mix, mixFor (run) >= 0.0f ? 1 : 0);
            gains.insert (gains.end(), main[0].begin(), main[0].begin() + n);
            quarterNotes += n * 120.0 / (60.0 * script.sampleRate);
            done += n;
        }

        return gains;
    }

    std::vector<float> playVst3 (const Script& script, int numSamples)
    {
        auto plugin = vst3test::preparedInstance (script.sampleRate, {}, maxBlock);

        if (plugin == nullptr)
            return {};

        std::vector<uint8_t> saved;
        vst3test::ScriptedSession session;
        session.sampleRate = script.sampleRate;
        session.blockLength = script.runLength;
        session.mixChange = [] (int run, int) -> std::optional<vst3test::ScriptedSession::MixChange>
        {
            if (mixFor (run) < 0.0f)
                return std::nullopt;

            return vst3test::ScriptedSession::MixChange { 0, mixFor (run) / 100.0 };
        };
        session.before = [&] (vst3test::PluginInstance& instance, int run)
        {
            if (run == saveBefore)
                saved = instance.saveComponentState();

            if (run == script.reactivateAt)
            {
                instance.processor->setProcessing (false);
                instance.component->setActive (false);
                EXPECT_EQ (instance.restoreComponentState (saved), Steinberg::kResultOk);
                instance.component->setActive (true);
                instance.processor->setProcessing (true);
            }
        };

        return vst3test::play (*plugin, numSamples, session);
    }

    void expectSameAsVst3 (const Script& script, const std::string& what)
    {
        const auto numSamples = (int) (4 * script.sampleRate / 2);
        EXPECT_TRUE (vst3test::soundsAsTheVst3Module (playLv2 (script, numSamples), playVst3 (script, numSamples), (size_t) numSamples))
            << what;
    }
} // namespace

TEST (Lv2HostLiberties, EachSoundsAsTheVst3ModuleOnTheSameTimeline)
{
    struct Case
    {
        const char* what;
        Script script;
    };

    Script moving;
    moving.buffers.newBuffersEachRun = true;

    Script movingInPlace;
    movingInPlace.buffers.inPlace = true;
    movingInPlace.buffers.newBuffersEachRun = true;

    Script everythingAtOnce;
    // Every length from 1 to the announced maximum, in an order that changes from run to run.
    everythingAtOnce.runLength = [] (int run) { return 1 + (run * 97) % maxBlock; };
    everythingAtOnce.buffers.inPlace = true;
    everythingAtOnce.buffers.newBuffersEachRun = true;
    everythingAtOnce.emptyRunBeforeEach = true;
    everythingAtOnce.reactivateAt = 150;

    const Case cases[] {
        { "the audio ports connected to other buffers in every other run", moving },
        { "in place, and on other buffers in every other run", movingInPlace },
        { "all of these at once", everythingAtOnce },
    };

    for (const auto& c : cases)
        expectSameAsVst3 (c.script, c.what);

    // Instantiated at the rates hosts run at, beside the 48 kHz above.
    for (const auto sampleRate : { 22050.0, 44100.0, 88200.0, 192000.0 })
    {
        Script script;
        script.sampleRate = sampleRate;
        expectSameAsVst3 (script, std::to_string ((int) sampleRate) + " Hz");
    }
}

} // namespace lv2test
