// SPDX-License-Identifier: AGPL-3.0-or-later
// The audio thread of every format: from the first block on, a host's process calls allocate
// nothing and wait for nothing, through transport changes, missing fields and Mix automation;
// the only locks are the framework's own, uncontended, and every sample stays a usable number.

#include "AudioThreadSpy.h"
#include "EveryFormat.h"
#include "TransportStory.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace formats
{
namespace
{
    class RealTimeInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();
    };

} // namespace

TEST_P (RealTimeInEachFormat, ProcessesFromItsFirstBlockOnWithoutAllocatingOrWaiting)
{
    auto plugin = format.create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (48000.0, 512, {}));
    const auto mix = plugin->parameterIndex ("Mix");
    ASSERT_GE (mix, 0);

    const auto story = transportStory (2000, 512, 48000.0, mix);
    anyhost::Channels audio (2, std::vector<float> (512, 0.25f));
    long processed = 0;

    AudioThreadSpy::arm();

    for (const auto& block : story.blocks)
        processed += plugin->process (audio, nullptr, block) ? 1 : 0;

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (counts.allocations, 0) << "largest: " << counts.largestAllocation << " bytes";
    EXPECT_EQ (counts.waits, 0);
    EXPECT_EQ (processed, 2000) << "every block processed";

    // Only the framework locks, uncontended: the parameter's listener lock twice for each
    // automated value it applies, and in the VST3 module its processor's callback lock once a call.
    const auto automated = static_cast<long> (story.mixChanges.size());
    EXPECT_GT (automated, 0);
    EXPECT_EQ (counts.locks, format.locksEachProcessCall * processed + 2 * automated);

    for (const auto& channel : audio)
        for (auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
}

TEST_P (RealTimeInEachFormat, ALongRestlessSessionStaysUsableAndNeverAllocates)
{
    constexpr int maxBlockSize = 1024;
    auto plugin = format.create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->prepare (48000.0, maxBlockSize, {}));
    const auto mix = plugin->parameterIndex ("Mix");
    ASSERT_GE (mix, 0);

    std::mt19937 random (100000);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::uniform_int_distribution<int> offset (0, maxBlockSize - 1);

    // Automation is made before the clock starts, as a host prepares it: up to four points a block.
    // The VST3 module is given them as they come, beyond a short block's end too, which it must
    // survive; CLAP and LV2 define events in time order within their block, and get them so.
    const auto asTheyCome = format.name == "VST3";
    std::vector<std::vector<anyhost::ParameterPoint>> automation (97);

    for (size_t i = 1; i < automation.size(); ++i)
    {
        for (size_t p = 0; p <= i % 4; ++p)
            automation[i].push_back ({ mix, offset (random), unit (random) });

        if (! asTheyCome)
            std::sort (automation[i].begin(), automation[i].end(), [] (const auto& a, const auto& b) { return a.offset < b.offset; });
    }

    std::vector<float> source (maxBlockSize);

    for (auto& s : source)
        s = static_cast<float> (unit (random) * 2.0 - 1.0);

    anyhost::Channels audio (2, source);
    anyhost::Block block;
    long unusable = 0;

    AudioThreadSpy::arm();

    for (int b = 0; b < 100000; ++b)
    {
        auto& transport = block.transport;
        block.numSamples = std::uniform_int_distribution<int> (0, maxBlockSize) (random);

        switch (random() % 32)
        {
            case 0: transport.playing = ! transport.playing; break;
            case 1: transport.quarterNotes = unit (random) * 1000.0 - 10.0; break;
            case 2: transport.tempo = unit (random) * 700.0 - 50.0; break;
            case 3: transport.hasTempo = ! transport.hasTempo; break;
            case 4: transport.hasPosition = ! transport.hasPosition; break;
            case 5: transport.present = ! transport.present; break;
            default: break;
        }

        const auto& points = automation[random() % automation.size()];
        block.changes = points.data();
        block.numChanges = asTheyCome ? points.size()
                                      : static_cast<size_t> (std::count_if (points.begin(), points.end(), [&] (const auto& p)
                                                                            { return p.offset < std::max (block.numSamples, 1); }));

        for (auto& channel : audio)
            std::copy (source.begin(), source.end(), channel.begin());

        plugin->process (audio, nullptr, block);

        for (const auto& channel : audio)
            for (int i = 0; i < block.numSamples; ++i)
                unusable += (std::isfinite (channel[(size_t) i]) && std::fpclassify (channel[(size_t) i]) != FP_SUBNORMAL) ? 0 : 1;

        if (transport.playing)
            transport.quarterNotes += block.numSamples * transport.tempo / (60.0 * 48000.0);
    }

    const auto counts = AudioThreadSpy::disarm();
    EXPECT_EQ (unusable, 0);
    EXPECT_EQ (counts.allocations, 0) << "largest: " << counts.largestAllocation << " bytes";
    EXPECT_EQ (counts.waits, 0);
}

INSTANTIATE_TEST_SUITE_P (Formats, RealTimeInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);

} // namespace formats
