// SPDX-License-Identifier: AGPL-3.0-or-later
// Each limit the plug-in documents, taken just inside and just outside, through every format's
// host and its audio path: a tempo outside 20 to 400 BPM is held to that range, a sample rate not
// above zero or above 10 MHz runs the envelope at 44.1 kHz, and a maximum block length is either
// taken, then held to in every block up to it, or refused by the format.

#include "EveryFormat.h"
#include "Vst3Fixture.h"

#include <algorithm>
#include <cmath>

namespace formats
{
namespace
{
    class LimitsInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();

        /** The gains of a playing transport from beat 0 at the tempo the host states, along a
            timeline whose positions move on as at positionTempo and positionRate, so that two
            renders differ only in what the plug-in makes of the stated tempo and rate. */
        std::vector<float> render (double statedRate, double statedTempo, int numSamples, double positionTempo, double positionRate)
        {
            auto plugin = instanceWithMix (format, 100.0, statedRate, 512);

            if (plugin == nullptr)
                return {};

            anyhost::Transport rolling = anyhost::Transport::playingAt (positionTempo, 0.0);
            anyhost::Timeline timeline ({ { 0, rolling } }, positionRate);
            std::vector<float> gains;
            anyhost::Channels buffer (2, std::vector<float> (512));

            for (int start = 0; start < numSamples; start += 512)
            {
                anyhost::Block block;
                block.numSamples = std::min (512, numSamples - start);
                timeline.beginBlock (start);
                block.transport = timeline.transport();
                block.transport.tempo = statedTempo;

                for (auto& channel : buffer)
                    std::fill (channel.begin(), channel.end(), 1.0f);

                if (! plugin->process (buffer, nullptr, block))
                    return {};

                gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + block.numSamples);
                timeline.endBlock (block.numSamples);
            }

            return gains;
        }

        /** How long the first duck holds the gain below one half. */
        static int duckLength (const std::vector<float>& gains)
        {
            const auto starts = vst3test::duckStarts (gains);

            if (starts.empty() && (gains.empty() || gains.front() >= 0.5f))
                return 0;

            auto at = starts.empty() ? 0 : starts.front();
            const auto begin = at;

            while (at < static_cast<int> (gains.size()) && gains[static_cast<size_t> (at)] < 0.5f)
                ++at;

            return at - begin;
        }
    };
} // namespace

TEST_P (LimitsInEachFormat, ATempoOutside20To400BpmIsHeldToThatRangeInTheDucksLength)
{
    struct Case
    {
        double stated;
        double heardAs; // the tempo whose render it must be, sample for sample
        double other; // a tempo whose render it must not be
    };

    // Inside, each bound is heard as itself; beyond it, as the bound.
    const Case cases[] {
        { 19.9, 20.0, 19.9 },
        { 20.0, 20.0, 20.1 },
        { 400.0, 400.0, 399.9 },
        { 400.1, 400.0, 400.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.stated) + " BPM stated");

        // The whole first beat at the bound: nine tenths of it, so that no second beat begins.
        const auto numSamples = static_cast<int> (0.9 * 60.0 / c.heardAs * 48000.0);
        const auto heard = render (48000.0, c.stated, numSamples, c.heardAs, 48000.0);
        const auto asTheBound = render (48000.0, c.heardAs, numSamples, c.heardAs, 48000.0);
        ASSERT_EQ (heard.size(), static_cast<size_t> (numSamples));
        EXPECT_TRUE (vst3test::sameGains (heard, asTheBound));

        if (! std::equal_to<double>() (c.other, c.stated))
        {
            EXPECT_FALSE (vst3test::sameGains (render (48000.0, c.other, numSamples, c.heardAs, 48000.0), asTheBound))
                << c.other << " BPM is inside the range and heard as itself";
        }
    }

    // The duck follows the held tempo: at 20 BPM it lasts nearly 20 times as long as at 400 (less
    // the smoothing's fixed 5 ms), and beyond each bound exactly as long as at the bound.
    const auto slow = duckLength (render (48000.0, 20.0, 130000, 20.0, 48000.0));
    const auto fast = duckLength (render (48000.0, 400.0, 6500, 400.0, 48000.0));
    ASSERT_GT (fast, 100);
    EXPECT_GT (slow, 15 * fast);
    EXPECT_LT (slow, 20 * fast);
    EXPECT_EQ (duckLength (render (48000.0, 19.9, 130000, 20.0, 48000.0)), slow);
    EXPECT_EQ (duckLength (render (48000.0, 400.1, 6500, 400.0, 48000.0)), fast);
}

TEST_P (LimitsInEachFormat, ASampleRateNotAboveZeroOrAbove10MHzRunsTheEnvelopeAt44k1)
{
    // The first beat, whose whole envelope the rate it runs at shapes (the next beat's start is
    // where the host's position puts it, which an LV2 plug-in also reads from the frame count).
    const auto numSamples = 9 * 22050 / 10;
    const auto at44k1 = render (44100.0, 120.0, numSamples, 120.0, 44100.0);
    ASSERT_EQ (at44k1.size(), static_cast<size_t> (numSamples));
    ASSERT_LT (at44k1[2000], 0.5f) << "the first beat ducks";

    struct Case
    {
        double rate;
        bool heldTo44k1;
    };

    const Case cases[] { { 0.0, true }, { -48000.0, true }, { 10.0e6, false }, { 10.0e6 + 1.0, true }, { 1.0e12, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz");
        auto plugin = instanceWithMix (format, 100.0, c.rate, 512);

        // A format may refuse a rate no device has; a format that takes it must run as said.
        if (plugin == nullptr)
        {
            RecordProperty (format.name + "RefusesRate", std::to_string (c.rate));
            continue;
        }

        const auto gains = render (c.rate, 120.0, numSamples, 120.0, 44100.0);
        ASSERT_EQ (gains.size(), static_cast<size_t> (numSamples));
        EXPECT_EQ (vst3test::countUnusableSamples (gains), 0);
        if (c.heldTo44k1)
            EXPECT_TRUE (vst3test::sameGains (gains, at44k1));
        else
            EXPECT_FALSE (vst3test::sameGains (gains, at44k1)) << "the envelope runs at the rate itself";
    }
}

TEST_P (LimitsInEachFormat, AMaximumBlockLengthIsTakenAndHeldToOrRefused)
{
    // Taken: blocks up to it are processed, longer ones refused with silence. Refused: the format
    // gives the host no instance (LV2: instantiate returns null; CLAP cannot say a maximum below
    // one), so that no host's blocks can overrun the plug-in's buffers.
    struct Case
    {
        int maximum;
        bool vst3, clap, lv2;
    };

    const Case cases[] {
        { -1, true, false, false },
        { 0, true, false, false },
        { 1, true, true, true },
        { 4096, true, true, true },
        { 4194304, true, true, true },
        { 4194305, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.maximum) + " frames");
        auto plugin = format.create();
        ASSERT_NE (plugin, nullptr);
        const auto taken = plugin->prepare (48000.0, c.maximum, {});
        EXPECT_EQ (taken, format.name == "VST3" ? c.vst3 : format.name == "CLAP" ? c.clap : c.lv2);

        if (! taken)
            continue;

        // A block of one sample, and one of the whole maximum up to a second of audio.
        for (const auto length : { 1, std::clamp (c.maximum, 1, 48000) })
        {
            anyhost::Channels buffer (2, std::vector<float> (static_cast<size_t> (length), 1.0f));
            anyhost::Block block;
            block.numSamples = length;
            const auto processed = plugin->process (buffer, nullptr, block);
            EXPECT_EQ (processed, length <= c.maximum);
            EXPECT_EQ (vst3test::countUnusableSamples (buffer[0]), 0);

            if (! processed)
            {
                EXPECT_EQ (*std::max_element (buffer[0].begin(), buffer[0].end()), 0.0f) << "refused with silence";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, LimitsInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);

} // namespace formats
