// SPDX-License-Identifier: AGPL-3.0-or-later
// Every way of sending time that LV2's time vocabulary allows a host, against the host's exact
// timeline: a position in every run or only when the transport changes, exact or rounded to a
// tick grid from 1/24 to 1/1920 of a beat (down, up or to nearest), with or without time:frame,
// through a start between beats, a locate, a stop and a tempo change, in runs of 1 to 8192 frames.
// The exact timeline is the VST3 module given the exact position in every block.
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"
#include "Vst3Reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace lv2test
{
namespace
{
    constexpr double rate = 48000.0;

    enum class Rounding
    {
        exact,
        down,
        up,
        nearest
    };

    struct HostTime
    {
        bool everyRun;
        double ticksPerBeat; // the grid; ignored when exact
        Rounding rounding;
        bool sendsFrame;

        std::string name() const
        {
            static const char* roundings[] { "exact", "down", "up", "nearest" };
            auto text = std::string (everyRun ? "every run, " : "on a change, ") + roundings[(int) rounding];

            if (rounding != Rounding::exact)
                text += " to 1/" + std::to_string ((int) ticksPerBeat);

            return text + (sendsFrame ? ", with time:frame" : ", without time:frame");
        }

        double heard (double beats) const
        {
            const auto ticks = beats * ticksPerBeat;

            switch (rounding)
            {
                case Rounding::down: return std::floor (ticks) / ticksPerBeat;
                case Rounding::up: return std::ceil (ticks) / ticksPerBeat;
                case Rounding::nearest: return std::round (ticks) / ticksPerBeat;
                case Rounding::exact: break;
            }

            return beats;
        }
    };

    /** A host's timeline: its transport's changes, each with the host's frame there. A move puts
        the frame where one tempo from frame 0 puts the beat; a tempo change leaves it running on. */
    struct Timeline
    {
        const char* name;
        std::vector<TransportChange> changes;
        std::vector<double> frames;
        int numSamples;
    };

    // Changes fall on multiples of 8192 frames, so that every run length here starts a run there.
    const Timeline timelines[] {
        { "rolling from a beat", { { 0, true, 120.0, 0.0 } }, { 0.0 }, 6 * 24000 },
        { "rolling from between beats", { { 0, true, 120.0, 30007.0 / 24000.0 } }, { 30007.0 }, 6 * 24000 },
        { "located while rolling",
          { { 0, true, 120.0, 0.0 }, { 49152, true, 120.0, 130013.0 / 24000.0 } },
          { 0.0, 130013.0 },
          6 * 24000 },
        { "stopped and rolled on",
          { { 0, true, 120.0, 0.0 }, { 57344, false, 120.0, 57344.0 / 24000.0 }, { 81920, true, 120.0, 57344.0 / 24000.0 } },
          { 0.0, 57344.0, 57344.0 },
          7 * 24000 },
        { "re-timed to 150 BPM", { { 0, true, 120.0, 0.0 }, { 188416, true, 150.0, 188416.0 / 24000.0 } }, { 0.0, 188416.0 }, 12 * 24000 },
    };

    /** The timeline through the LV2 plug-in as the host sends it. */
    std::vector<float> renderAsSent (const Timeline& timeline, const HostTime& host, int period)
    {
        auto lv2 = createInstance (rate, period);

        if (lv2 == nullptr)
            return {};

        Session session { timeline.changes, rate, period };
        auto hostsTimeline = timelineOf (session);
        const auto& transport = hostsTimeline.transport();
        std::vector<float> gains;
        std::vector<std::vector<float>> buffer (2, std::vector<float> ((size_t) period));
        double frame = 0.0;
        size_t change = 0;

        for (int start = 0; start < timeline.numSamples; start += period)
        {
            const auto n = std::min (period, timeline.numSamples - start);
            const auto changed = hostsTimeline.beginBlock (start);

            if (changed)
                frame = timeline.frames[change++];

            for (auto& channel : buffer)
                std::fill (channel.begin(), channel.end(), 1.0f);

            const auto send = hostsTimeline.started() && (changed || host.everyRun);
            auto position = TimePosition::atQuarterNote (0.0, transport.tempo, transport.playing ? 1.0 : 0.0);
            position.fields = TimePosition::Fields::runningBeat;
            position.beat = host.heard (transport.quarterNotes);
            position.frame = (int64_t) std::llround (frame);
            position.sendsFrame = host.sendsFrame;

            lv2->run (buffer, nullptr, n, send ? &position : nullptr);
            gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + n);
            hostsTimeline.endBlock (n);

            if (transport.playing)
                frame += n;
        }

        return gains;
    }

    std::vector<HostTime> everyHostTime()
    {
        std::vector<HostTime> hosts;

        for (const auto everyRun : { true, false })
            for (const auto sendsFrame : { true, false })
            {
                hosts.push_back ({ everyRun, 0.0, Rounding::exact, sendsFrame });

                for (const auto ticks : { 24.0, 96.0, 384.0, 480.0, 768.0, 1920.0 })
                    for (const auto rounding : { Rounding::down, Rounding::up, Rounding::nearest })
                        hosts.push_back ({ everyRun, ticks, rounding, sendsFrame });
            }

        return hosts;
    }

    /** One duck for each of the exact timeline's, each where it is: to the sample where the host's
        frame or an exact position says where, else within one of the host's ticks, and the same
        distance from it while the transport rolls on (no jitter). */
    ::testing::AssertionResult followsTheTimeline (const std::vector<float>& asSent, const std::vector<float>& exact,
                                                   const HostTime& host, const Timeline& timeline)
    {
        const auto sent = vst3test::duckStarts (asSent), expected = vst3test::duckStarts (exact);

        if (sent.size() != expected.size())
        {
            auto failure = ::testing::AssertionFailure() << sent.size() << " ducks where the timeline has " << expected.size() << ": at";

            for (const auto at : sent)
                failure << " " << at;

            failure << ", not at";

            for (const auto at : expected)
                failure << " " << at;

            return failure;
        }

        // Every move here lands where one tempo from frame 0 puts the beat, so a host's frame says
        // exactly where it is, and the running position is exact from there.
        const auto toTheSample = host.rounding == Rounding::exact || host.sendsFrame;
        const auto tick = toTheSample ? 1 : (int) std::ceil (rate * 60.0 / 120.0 / host.ticksPerBeat) + 1;

        for (size_t d = 0; d < sent.size(); ++d)
        {
            const auto off = sent[d] - expected[d];

            if (std::abs (off) > tick)
                return ::testing::AssertionFailure() << "duck " << d << " at " << sent[d] << ", " << off << " frames from the timeline's";

            const auto changeBetween = [&]
            {
                for (const auto& change : timeline.changes)
                    if (d > 0 && change.atSample > expected[d - 1] && change.atSample <= expected[d])
                        return true;

                return false;
            };

            if (d > 0 && ! changeBetween() && std::abs (off - (sent[d - 1] - expected[d - 1])) > 1)
                return ::testing::AssertionFailure() << "duck " << d << " " << off << " frames from the timeline's, duck "
                                                     << d - 1 << " " << sent[d - 1] - expected[d - 1] << ": jitter";
        }

        return ::testing::AssertionSuccess();
    }
} // namespace

TEST (Lv2HostTime, EveryWayOfSendingTimeDucksOnceOnEachBeatOfTheTimeline)
{
    for (const auto& timeline : timelines)
        for (const auto period : { 64, 1000, 8192 })
        {
            // Runs of 1000 start on no later change: they run the timelines that have none.
            if (std::any_of (timeline.changes.begin(), timeline.changes.end(), [&] (const auto& c)
                             { return c.atSample % period != 0; }))
                continue;

            const auto exact = renderVst3Gains (timeline.numSamples, { timeline.changes, rate, period });
            ASSERT_GE (vst3test::duckStarts (exact).size(), 5u) << timeline.name;

            for (const auto& host : everyHostTime())
                EXPECT_TRUE (followsTheTimeline (renderAsSent (timeline, host, period), exact, host, timeline))
                    << timeline.name << ", runs of " << period << ", " << host.name();
        }
}

TEST (Lv2HostTime, RunsOfOneFrameAndOfAPeriodDuckOnceOnEachBeat)
{
    // One frame a run: a position in each; MusE's period and grid (recorded from MusE 4.1: positions
    // in every period, rounded down to 1/384 of a beat, with an exact time:frame), and the coarsest.
    for (const auto period : { 1, 512 })
        for (const auto& host : { HostTime { true, 384.0, Rounding::down, true }, HostTime { true, 384.0, Rounding::down, false },
                                  HostTime { true, 24.0, Rounding::nearest, false }, HostTime { true, 0.0, Rounding::exact, false } })
        {
            const Timeline timeline { "rolling from between beats", { { 0, true, 120.0, 30007.0 / 24000.0 } }, { 30007.0 }, 3 * 24000 };
            const auto exact = renderVst3Gains (timeline.numSamples, { timeline.changes, rate, period });
            EXPECT_TRUE (followsTheTimeline (renderAsSent (timeline, host, period), exact, host, timeline))
                << "runs of " << period << ", " << host.name();
        }
}

} // namespace lv2test
