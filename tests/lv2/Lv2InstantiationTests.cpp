// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Fixture.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lv2test
{
namespace
{
    const Session workedExample { { { 0, true, 120.0, 0.0 } } };
    constexpr int renderedSamples = 48000;

    std::unique_ptr<PluginInstance> instanceWith (const lv2host::BlockLengthOptions& options, int hostBuffers = 512)
    {
        auto instance = std::make_unique<PluginInstance> (world(), urids(), plugin(), 48000.0, hostBuffers, options);
        return instance->isValid() ? std::move (instance) : nullptr;
    }

    lv2host::BlockLengthOptions announcing (const char* type, uint32_t size, double maximum)
    {
        lv2host::BlockLengthOptions options;
        options.type = type;
        options.size = size;
        options.announcesOtherMaximum = true;
        options.announcedMaximum = maximum;
        return options;
    }

    // Audacity 3.2 gives the minimum, maximum and nominal block lengths as atom:Ints of 8 bytes.
    lv2host::BlockLengthOptions audacitys()
    {
        auto options = announcing (LV2_ATOM__Int, 8, 1048576.0);
        options.givesMinimumAndNominal = true;
        return options;
    }
} // namespace

TEST (Lv2Instantiation, TakesEveryUsableMaximumBlockLengthAndRefusesTheRest)
{
    struct Case
    {
        const char* what;
        lv2host::BlockLengthOptions options;
        bool instantiates;
    };

    auto withoutMaximum = lv2host::BlockLengthOptions {};
    withoutMaximum.givesMaximum = false;
    auto withoutOptions = lv2host::BlockLengthOptions {};
    withoutOptions.givesOptions = false;
    withoutOptions.bounded = false;

    const Case cases[] {
        { "an atom:Int of 4 bytes, as jalv, Ardour and Carla give it", {}, true },
        { "Audacity's: minimum, maximum (1,048,576) and nominal as atom:Ints of 8 bytes", audacitys(), true },
        { "an atom:Long of 8 bytes", announcing (LV2_ATOM__Long, 8, 512.0), true },
        { "an atom:Long of 4 bytes", announcing (LV2_ATOM__Long, 4, 512.0), true },
        { "an atom:Float", announcing (LV2_ATOM__Float, 4, 512.0), true },
        { "an atom:Double", announcing (LV2_ATOM__Double, 8, 512.0), true },
        { "the longest usable: 4,194,304 frames", announcing (LV2_ATOM__Int, 4, 4194304.0), true },
        { "no options and no bound, as ffmpeg, lv2file and ecasound give", withoutOptions, true },
        { "no maximum at all", withoutMaximum, true },
        { "an atom:Int of 2 bytes, which reads as none", announcing (LV2_ATOM__Int, 2, 512.0), true },
        { "a maximum of 0", announcing (LV2_ATOM__Int, 4, 0.0), false },
        { "a negative maximum", announcing (LV2_ATOM__Int, 4, -512.0), false },
        { "a negative maximum of 8 bytes", announcing (LV2_ATOM__Long, 8, -512.0), false },
        { "one frame longer than the longest usable", announcing (LV2_ATOM__Int, 4, 4194305.0), false },
        // Cut to an int, this one read as 512 and the host's longer blocks overran the plug-in's buffers.
        { "a maximum past the range of an int", announcing (LV2_ATOM__Long, 8, 4294967296.0 + 512.0), false },
        { "a maximum that is no number", announcing (LV2_ATOM__Double, 8, std::numeric_limits<double>::quiet_NaN()), false },
    };

    auto reference = createInstance();
    ASSERT_NE (reference, nullptr);
    const auto expected = renderGains (*reference, renderedSamples, workedExample);

    for (const auto& c : cases)
    {
        auto instance = instanceWith (c.options);
        EXPECT_EQ (instance != nullptr, c.instantiates) << c.what;

        // An instance the host got plays as any other does.
        if (instance != nullptr)
        {
            EXPECT_EQ (renderGains (*instance, renderedSamples, workedExample), expected) << c.what;
        }
    }
}

// LV2 obliges no host to bound its block length: without bufs:boundedBlockLength a host may run
// any number of frames, longer than any maximum or nominal length it gave. The plug-in takes
// them in slices of the block it was prepared for, and sounds as with short runs.
TEST (Lv2Instantiation, WithoutABoundRunsOfAnyLengthSoundAsShortRunsDo)
{
    struct Case
    {
        const char* what;
        lv2host::BlockLengthOptions options;
        int runLength;
    };

    const auto unbounded = [] (bool givesOptions, bool givesMaximum, bool givesNominal, double length)
    {
        auto options = announcing (LV2_ATOM__Int, 4, length);
        options.givesOptions = givesOptions;
        options.givesMaximum = givesMaximum;
        options.givesMinimumAndNominal = givesNominal;
        options.bounded = false;
        return options;
    };

    const Case cases[] {
        { "no options: prepared for 4096 frames, runs of 10,000", unbounded (false, false, false, 0.0), 10000 },
        { "a nominal length of 100, runs of 4,801", unbounded (true, false, true, 100.0), 4801 },
        { "a maximum of 512 not kept to: runs of 48,000", unbounded (true, true, false, 512.0), 48000 },
    };

    auto reference = createInstance();
    ASSERT_NE (reference, nullptr);
    const auto expected = renderGains (*reference, renderedSamples, workedExample);

    for (const auto& c : cases)
    {
        auto instance = instanceWith (c.options, c.runLength);
        ASSERT_NE (instance, nullptr) << c.what;

        auto session = workedExample;
        session.blockSize = c.runLength;
        EXPECT_EQ (renderGains (*instance, renderedSamples, session), expected) << c.what;
    }
}

TEST (Lv2Instantiation, InAudacityTheAudioPassesAtTheRestingGain)
{
    // Audacity sends where it is and that it plays, but no tempo, bar or beat: no duck to follow.
    auto instance = instanceWith (audacitys());
    ASSERT_NE (instance, nullptr);

    auto session = workedExample;
    session.fields = TimePosition::Fields::frameAndSpeed;
    const auto gains = renderGains (*instance, renderedSamples, session);

    auto withoutTransport = createInstance();
    ASSERT_NE (withoutTransport, nullptr);
    EXPECT_EQ (gains, renderGains (*withoutTransport, renderedSamples, Session {}));

    // From unity the gain settles within 5 ms at the resting gain, and stays there.
    ASSERT_EQ (gains.size(), (size_t) renderedSamples);
    EXPECT_NEAR (gains.back(), 0.9959f, 0.0001f);
    EXPECT_EQ (std::count (gains.begin() + 240, gains.end(), gains.back()), renderedSamples - 240);
}

} // namespace lv2test
