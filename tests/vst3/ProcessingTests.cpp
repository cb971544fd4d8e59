// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"

#include <random>

namespace vst3test
{
namespace
{
    // About 0.9959: the recovery is exponential and gets this far by the end of a beat, so the
    // gain at rest is not exactly one.
    constexpr float restingGain = 1.0f - 0.0040867715f; // 1 - e^-5.5
}

TEST (Processing, OneBeatAt120BpmFollowsTheDuckShape)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    // At 48 kHz and 120 BPM a beat is 24000 samples, so this renders two beats.
    const auto gains = renderGains (*plugin, 48000, {});

    struct Point
    {
        int sample;
        float gain;
    };
    // From sample 2400 to 23999 the values are the recovery curve, 1 - e^(-5.5 (p - 0.06) / 0.94)
    // at beat fraction p, taken 240 samples (5 ms) earlier because of the smoothing. For sample
    // 2400, p = 2160 / 24000 = 0.09, which gives 0.161. Sample 24240 is 240 samples into the
    // second beat and must repeat the first point.
    const Point points[] { { 240, 0.855f }, { 480, 0.401f }, { 2400, 0.161f }, { 4800, 0.532f }, { 9600, 0.855f }, { 14400, 0.955f }, { 23999, 0.996f }, { 24240, 0.855f } };

    for (const auto& p : points)
        EXPECT_NEAR (gains[(size_t) p.sample], p.gain, 0.0005f) << "sample " << p.sample;

    // The last ramp of the fall lands exactly on zero and stays there through the hold.
    EXPECT_GT (gains[717], 0.0f);

    for (int i = 718; i <= 1438; ++i)
        ASSERT_EQ (gains[(size_t) i], 0.0f) << "sample " << i;

    // Together with sample 717 this bounds the stretch of zeros on both sides. Samples 1439 to
    // 1449 are left unchecked.
    EXPECT_GT (gains[1450], 0.0f);
    EXPECT_EQ (countUnusableSamples (gains), 0);
}

TEST (Processing, StoppedTransportRestsJustBelowUnity)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    Blocks blocks;
    blocks.transport.playing = false;
    const auto gains = renderGains (*plugin, 48000, blocks);

    // The gain may still be on its way down to rest in the first samples, so they only get a lower
    // bound; the final sample is pinned on both sides.
    for (auto g : gains)
        ASSERT_GE (g, restingGain - 1.0e-6f);

    EXPECT_NEAR (gains.back(), restingGain, 1.0e-6f);
}

TEST (Processing, ABlockStartingOnABeatDucksFromItsFirstSample)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    Blocks blocks;
    // A whole number of beats puts the block's first sample on the beat, so sample 240 must show
    // the same 0.855 as in the two-beat render.
    blocks.transport.quarterNotes = 3.0;
    blocks.advancePosition = false;
    const auto gains = renderGains (*plugin, 512, blocks);

    EXPECT_LT (gains[0], 1.0f);
    EXPECT_NEAR (gains[240], 0.855f, 0.0005f);
}

TEST (Processing, CountInDucksFirstOnTheBeatAfterZero)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    // Half a beat of count-in: the block holding position 0 starts below zero.
    Blocks blocks;
    // Half a beat is 12000 samples, so position 0 falls on sample 12000 and beat 1 on sample
    // 36000. The loop below runs across position 0 and requires no duck there; sample 36240 is 240
    // samples into beat 1, where the gain is near 0.855.
    blocks.transport.quarterNotes = -0.5;
    const auto gains = renderGains (*plugin, 48000, blocks);

    for (int i = 0; i < 36000; ++i)
        ASSERT_GE (gains[(size_t) i], restingGain - 1.0e-6f) << "sample " << i;

    EXPECT_LT (gains[36240], 0.9f);
}

TEST (Processing, TempoOutsideTheUsableRangeIsHeldToIt)
{
    struct Case
    {
        const char* what;
        double reported;
        bool valid;
        double usedAs;
    };

    // Finite and infinite values are held to 20 and 400, but not-a-number becomes the default of
    // 120: it compares false with both limits, so clamping alone does not settle it. The last row
    // has a usable 90 behind an invalid flag, which must be ignored.
    const Case cases[] { { "500 BPM", 500.0, true, 400.0 },
                         { "10 BPM", 10.0, true, 20.0 },
                         { "zero", 0.0, true, 20.0 },
                         { "negative", -90.0, true, 20.0 },
                         { "infinite", HUGE_VAL, true, 400.0 },
                         { "not a number", std::nan (""), true, 120.0 },
                         { "not reported", 90.0, false, 120.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto reported = preparedInstance();
        auto reference = preparedInstance();
        ASSERT_NE (reported, nullptr);
        ASSERT_NE (reference, nullptr);

        // One beat that starts at sample 0; neither run crosses the next beat.
        Blocks a, b;
        a.advancePosition = b.advancePosition = false;
        a.transport.tempo = c.reported;
        a.transport.hasTempo = c.valid;
        b.transport.tempo = c.usedAs;

        // Even at 400 BPM, the shortest beat here, a beat lasts 7200 samples, so 512 stay within
        // the first. The results must be identical, with no tolerance, because both runs should
        // compute with the same tempo.
        const auto withReported = renderGains (*reported, 512, a);
        const auto withUsed = renderGains (*reference, 512, b);
        EXPECT_EQ (withReported, withUsed);
        EXPECT_EQ (countUnusableSamples (withReported), 0);
    }
}

TEST (Processing, MonoDucksLikeStereo)
{
    Layout mono;
    mono.mainChannels = 1;
    mono.sidechainChannels = 1;

    auto monoPlugin = preparedInstance (48000.0, mono);
    auto stereoPlugin = preparedInstance();
    ASSERT_NE (monoPlugin, nullptr);
    ASSERT_NE (stereoPlugin, nullptr);

    // Exact equality: the gain may not depend on the channel count.
    EXPECT_EQ (renderGains (*monoPlugin, 4096, {}, 1), renderGains (*stereoPlugin, 4096, {}, 2));
}

TEST (Processing, MixSetsTheDepthOfTheDip)
{
    struct Case
    {
        double mix;
        float deepestGain;
    };
    // The depth of the dip is not proportional to Mix. The figures match (Mix / 100) to the power
    // 0.7: for 50, 0.5^0.7 is about 0.616, leaving a gain of 0.384.
    const Case cases[] { { 25.0, 1.0f - 0.379f }, { 50.0, 1.0f - 0.616f }, { 75.0, 1.0f - 0.818f }, { 100.0, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        setMix (*plugin, c.mix);

        const auto gains = renderGains (*plugin, 2048, {});
        // Sample 1000 lies inside the hold, samples 718 to 1438 at full Mix, so it shows the
        // deepest point rather than a slope.
        EXPECT_NEAR (gains[1000], c.deepestGain, 0.001f);
    }
}

TEST (Processing, BelowTwoHundredHertzTheGainIsNotSmoothed)
{
    // The 5 ms of smoothing are one sample at 200 Hz and only half a sample at 100 Hz, leaving
    // nothing to ramp over.
    auto plugin = preparedInstance (100.0);
    ASSERT_NE (plugin, nullptr);

    // At 100 Hz one sample is a fiftieth of a beat: the first sample is already in the
    // hold and the third starts the recovery, each reached at once.
    Blocks blocks;
    blocks.sampleRate = 100.0;
    blocks.blockSize = 16;
    const auto gains = renderGains (*plugin, 16, blocks);
    EXPECT_EQ (gains[0], 0.0f);
    EXPECT_EQ (gains[1], 0.0f);
    EXPECT_EQ (gains[2], 0.0f);
    // Sample 3 is 0.02 of a beat into a recovery that spans 0.94 of it: 1 - e^-0.117, about 0.110.
    EXPECT_NEAR (gains[3], 1.0f - std::exp (-5.5f * 0.02f / 0.94f), 1.0e-6f);
}

TEST (Processing, BypassPassesAudioThrough)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    vst3host::ParameterChanges changes;
    changes.add (vst3test::bypassId(), 0, 1.0);
    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.5f));
    // The bypass change arrives with the very block it must govern, and the samples are compared
    // exactly from the first on, so a fade into bypass would fail.
    plugin->process (audio, nullptr, 512, {}, &changes);

    for (const auto& channel : audio)
        for (auto s : channel)
            ASSERT_EQ (s, 0.5f);
}

TEST (Processing, MissingTransportFieldsBehaveExactlyAsTheirDefaults)
{
    // Defaults: 120 BPM, no musical position, not playing. Each case runs a beat at
    // 90 BPM first, so that the plug-in is mid-duck when the information goes missing.
    struct Case
    {
        const char* what;
        Transport missing, stated;
    };

    Transport playing;
    playing.tempo = 120.0;

    auto noTempo = playing;
    noTempo.hasTempo = false;
    noTempo.tempo = 77.0; // a stale value behind the invalid flag

    auto noPosition = playing;
    noPosition.hasPosition = false;
    auto stopped = playing;
    stopped.playing = false;

    auto noPlayingFlag = playing;
    noPlayingFlag.playing = false;
    Transport noContext;
    noContext.present = false;
    auto statedDefaults = stopped;
    statedDefaults.hasPosition = false;

    auto nothingButPlaying = noPosition;
    nothingButPlaying.hasTempo = false;

    // The rows build on each other: a missing playing flag must match a missing context, which
    // must match the stated defaults. Playing without a position counts as stopped, even though
    // the playing flag is set.
    const Case cases[] {
        { "no tempo", noTempo, playing },
        { "playing without a musical position", noPosition, stopped },
        { "no playing flag", noPlayingFlag, noContext },
        { "no process context", noContext, statedDefaults },
        { "playing with neither tempo nor position", nothingButPlaying, statedDefaults },
    };

    // The host's timeline moves at 90 BPM through the lead-in and at 120 after it.
    const auto render = [] (const Transport& afterLeadIn)
    {
        auto plugin = preparedInstance();
        std::vector<float> gains;
        std::vector<std::vector<float>> buffer (2, std::vector<float> (512));
        // At 90 BPM a beat is 32000 samples, so beat 8 comes 320 samples into the lead-in. Its
        // eight blocks advance 0.128 of a beat, to 8.118, where the recovery is under way.
        auto position = 7.99;

        for (int block = 0; block < 48; ++block)
        {
            auto transport = afterLeadIn;

            if (block < 8)
            {
                transport = {};
                transport.tempo = 90.0;
            }

            // The position is written even where hasPosition is false, so the plug-in has to go by
            // the flag and not by the value.
            transport.quarterNotes = position;

            // Processing overwrites the buffer, so it is refilled with ones before the call; what
            // comes back is then the gain itself.
            for (auto& channel : buffer)
                std::fill (channel.begin(), channel.end(), 1.0f);

            plugin->process (buffer, nullptr, 512, transport);
            gains.insert (gains.end(), buffer[0].begin(), buffer[0].end());
            // Samples times BPM over samples per minute: 0.016 of a beat per block in the lead-in,
            // about 0.0213 after it.
            position += 512 * (block < 8 ? 90.0 : 120.0) / (60.0 * 48000.0);
        }

        return gains;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto missing = render (c.missing);
        const auto stated = render (c.stated);
        ASSERT_EQ (missing.size(), stated.size());

        for (size_t i = 0; i < missing.size(); ++i)
            ASSERT_EQ (missing[i], stated[i]) << "sample " << i;
    }

    // The cases start mid-duck, so the tempo they fall back to shows in the recovery.
    EXPECT_NE (render (noTempo), render ([&]
                                         { auto t = playing; t.tempo = 77.0; return t; }()));
}

} // namespace vst3test
