// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"

#include <cmath>
#include <string>
#include <utility>

// What VST3 lets a host do in its process calls and around them, each done on
// purpose over the worked example (120 BPM from beat 0, constant one in, so each output sample is
// the gain applied). The plug-in must neither crash nor touch memory outside the buffers (the
// sanitizer build runs these), and must sound as it does when the host does none of it.

namespace vst3test
{
namespace
{
    using anyhost::BufferUse;

    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512, numSamples = 4 * 24000;

    /** The ducks of the worked example: the deepest point shortly after each beat, recovered by its end. */
    void expectDucksOnEveryBeat (const std::vector<float>& gains, const char* what)
    {
        ASSERT_EQ (gains.size(), (size_t) numSamples) << what;
        EXPECT_EQ (countUnusableSamples (gains), 0) << what;

        for (int beat = 0; beat < numSamples / 24000; ++beat)
        {
            EXPECT_EQ (gains[(size_t) (beat * 24000 + 1000)], 0.0f) << what << ", beat " << beat;
            EXPECT_GT (gains[(size_t) (beat * 24000 + 23999)], 0.99f) << what << ", beat " << beat;
        }
    }

    void toggleProcessing (PluginInstance& plugin)
    {
        plugin.processor->setProcessing (false);
        plugin.processor->setProcessing (true);
    }

    void toggleActivation (PluginInstance& plugin)
    {
        plugin.processor->setProcessing (false);
        plugin.component->setActive (false);
        plugin.component->setActive (true);
        plugin.processor->setProcessing (true);
    }
} // namespace

TEST (Vst3HostLiberties, EachSoundsAsThePlainSession)
{
    enum class Expect
    {
        same, // sample for sample the plain session's gains
        ducksOnEveryBeat // the instance starts afresh on the way, and still ducks on every beat
    };

    struct Case
    {
        const char* what;
        ScriptedSession script;
        Expect expect = Expect::same;
    };

    ScriptedSession noSidechainBuffers;
    noSidechainBuffers.buffers = [] (int)
    { return BufferUse { true, false, 0 }; };

    ScriptedSession apartWithoutSidechain;
    apartWithoutSidechain.buffers = [] (int)
    { return BufferUse { false, false, 0 }; };

    // Blocks 20 to 29 silent, and marked so; their output must be silent too.
    ScriptedSession silent;
    silent.input = [] (int block)
    { return block >= 20 && block < 30 ? 0.0f : 1.0f; };
    silent.buffers = [] (int block)
    { return BufferUse { true, true, block >= 20 && block < 30 ? 3u : 0u }; };

    ScriptedSession zeroSampleCalls;
    zeroSampleCalls.before = [] (PluginInstance& plugin, int)
    {
        std::vector<std::vector<float>> none (2, std::vector<float> (1, 0.0f));
        Transport transport;
        plugin.process (none, nullptr, 0, transport);
    };

    ScriptedSession processingToggled;
    processingToggled.before = [] (PluginInstance& plugin, int block)
    {
        if (block % 2 == 1)
            toggleProcessing (plugin);
    };

    ScriptedSession activationToggled;
    activationToggled.before = [] (PluginInstance& plugin, int block)
    {
        if (block > 0 && block % 20 == 0)
            toggleActivation (plugin);
    };

    const Case cases[] {
        { "a deactivated sidechain bus with no channels and no buffers", noSidechainBuffers },
        { "buffers apart and no sidechain buffers", apartWithoutSidechain },
        { "an input marked silent for ten blocks", silent },
        { "a process call of no samples before every block", zeroSampleCalls },
        { "setProcessing off and on between every two blocks", processingToggled },
        { "setActive off and on every twenty blocks", activationToggled, Expect::ducksOnEveryBeat },
    };

    auto reference = preparedInstance (rate, {}, maxBlock);
    ASSERT_NE (reference, nullptr);
    const auto expected = play (*reference, numSamples, ScriptedSession {});
    expectDucksOnEveryBeat (expected, "the plain session");

    for (const auto& c : cases)
    {
        auto plugin = preparedInstance (rate, {}, maxBlock);
        ASSERT_NE (plugin, nullptr) << c.what;
        auto gains = play (*plugin, numSamples, c.script);

        if (c.expect == Expect::ducksOnEveryBeat)
        {
            expectDucksOnEveryBeat (gains, c.what);
            continue;
        }

        // Silent input gives silent output; elsewhere the session is the plain one.
        for (int block = 0; block < numSamples / maxBlock; ++block)
        {
            if (! c.script.input || c.script.input (block) > 0.0f)
                continue;

            for (int i = 0; i < maxBlock; ++i)
            {
                const auto at = (size_t) (block * maxBlock + i);
                ASSERT_EQ (gains[at], 0.0f) << c.what << ", sample " << at;
                gains[at] = expected[at];
            }
        }

        EXPECT_TRUE (sameGains (gains, expected)) << c.what;
    }
}

TEST (Vst3HostLiberties, NoProcessContextRestsAtTheRestingGain)
{
    auto plugin = preparedInstance (rate, {}, maxBlock);
    ASSERT_NE (plugin, nullptr);

    ScriptedSession script;
    script.hasContext = [] (int)
    { return false; };
    const auto gains = play (*plugin, numSamples, script);

    // From unity the gain settles within 5 ms at the resting gain, and stays there.
    ASSERT_EQ (gains.size(), (size_t) numSamples);
    EXPECT_NEAR (gains.back(), 0.9959f, 0.0001f);
    EXPECT_EQ (std::count (gains.begin() + 240, gains.end(), gains.back()), numSamples - 240);
}

TEST (Vst3HostLiberties, ANewRateOrBlockSizeBetweenActivationsSoundsAsAFreshInstance)
{
    struct Setup
    {
        double sampleRate;
        int maxBlockSize;
    };

    const Setup setups[] { { 44100.0, 512 }, { 96000.0, 64 }, { 22050.0, 4096 }, { 192000.0, 512 } };

    // One instance set up again for each, as a host does when the user changes the audio device.
    auto reused = preparedInstance (rate, {}, maxBlock);
    ASSERT_NE (reused, nullptr);
    play (*reused, numSamples, ScriptedSession {});

    for (const auto& setup : setups)
    {
        ASSERT_TRUE (reused->prepare (setup.sampleRate, setup.maxBlockSize)) << setup.sampleRate;
        auto fresh = preparedInstance (setup.sampleRate, {}, setup.maxBlockSize);
        ASSERT_NE (fresh, nullptr);

        Blocks blocks;
        blocks.sampleRate = setup.sampleRate;
        blocks.blockSize = setup.maxBlockSize;
        const auto length = (int) setup.sampleRate;
        const auto gains = renderGains (*reused, length, blocks);
        EXPECT_TRUE (sameGains (gains, renderGains (*fresh, length, blocks))) << setup.sampleRate << " Hz, blocks of " << setup.maxBlockSize;

        // 4 % into the first beat: within the hold at the deepest point.
        EXPECT_EQ (gains[(size_t) (setup.sampleRate * 0.5 * 0.04)], 0.0f) << setup.sampleRate;
    }
}

TEST (Vst3HostLiberties, SixtyFourBitProcessingIsDeclinedAndThirtyTwoBitStillWorks)
{
    // The plug-in processes single precision: it says so, and refuses a setup that asks for double.
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->processor->canProcessSampleSize (Vst::kSample64), kResultFalse);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample64, maxBlock, rate };
    EXPECT_NE (plugin->processor->setupProcessing (setup), kResultOk);

    ASSERT_TRUE (plugin->prepare (rate, maxBlock));
    auto reference = preparedInstance (rate, {}, maxBlock);
    ASSERT_NE (reference, nullptr);
    EXPECT_TRUE (sameGains (play (*plugin, numSamples, ScriptedSession {}), play (*reference, numSamples, ScriptedSession {})));
}

} // namespace vst3test
