// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"
#include "Vst3Reference.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace lv2test
{

TEST (Lv2Processing, SoundsExactlyAsTheVst3ModuleInEachWayOfSendingTime)
{
    struct Case
    {
        const char* what;
        Session session;
    };

    const Case cases[] {
        // What only LV2's time vocabulary says, sent when the transport changes; the rest is in
        // every format's suite.
        { "the worked example, sent as a running beat", { { { 0, true, 120.0, 0.0 } }, 48000.0, 512, TimePosition::Fields::runningBeat } },
        { "tempo changes and jumps between blocks, sent only then",
          { { { 0, true, 120.0, 0.0 }, { 10240, true, 90.0, 0.75 }, { 20480, true, 175.0, 7.25 }, { 30720, true, 60.0, 2.0 } } } },
        // At 87.890625 BPM a quarter note is 2^15 samples, so block 64 starts exactly on 1.0.
        { "a tempo change with a position less than a host's tick from the running one",
          { { { 0, true, 87.890625, 0.0 }, { 32768, true, 60.0, 1.0 + 1.0 / 2048.0 } } } },
        { "stop, then start elsewhere, sent only then", { { { 0, true, 120.0, 0.0 }, { 12288, false, 120.0, 1.0 }, { 24576, true, 140.0, 3.5 } } } },
        { "six-eight, sent as bars of six eighths", { { { 0, true, 100.0, 1.25 } }, 48000.0, 512, TimePosition::Fields::barAndBarBeat, 8, 6.0 } },
        { "three-four at 44.1 kHz in blocks of 256", { { { 0, true, 133.0, 4.5 } }, 44100.0, 256, TimePosition::Fields::barAndBarBeat, 4, 3.0 } },
        { "no time position at all", {} },
    };

    constexpr int numSamples = 48000;

    for (const auto& c : cases)
    {
        auto lv2 = createInstance (c.session.sampleRate, c.session.blockSize);
        ASSERT_NE (lv2, nullptr);

        const auto fromLv2 = renderGains (*lv2, numSamples, c.session);
        const auto fromVst3 = renderVst3Gains (numSamples, c.session);
        ASSERT_EQ (fromVst3.size(), static_cast<size_t> (numSamples)) << c.what;

        const auto at = vst3test::firstDifference (fromLv2, fromVst3);
        EXPECT_EQ (at, -1) << c.what << ": LV2 " << fromLv2[(size_t) std::max (at, 0)] << ", VST3 " << fromVst3[(size_t) std::max (at, 0)];
    }
}

TEST (Lv2Processing, DucksOnEveryBeatBetweenTheHostsPositionUpdates)
{
    // Ardour and jalv send a position when the transport starts, then none while it rolls.
    auto lv2 = createInstance();
    ASSERT_NE (lv2, nullptr);
    const auto gains = renderGains (*lv2, 4 * 24000, { { { 0, true, 120.0, 0.0 } } });

    for (int beat = 0; beat < 4; ++beat)
    {
        EXPECT_EQ (gains[(size_t) (beat * 24000 + 1000)], 0.0f) << "beat " << beat;
        EXPECT_GT (gains[(size_t) (beat * 24000 + 23999)], 0.99f) << "beat " << beat;
    }
}

TEST (Lv2Processing, FollowsEachHostsPositionMessagesOverBarsAndALoop)
{
    using Fields = TimePosition::Fields;

    struct Host
    {
        const char* name;
        Fields fields;
        bool everyRun;
        double ticksPerBeat;
        bool onWholeBeatChange = false;
    };

    // What each host puts in its time:Position, and when it sends one.
    const Host hosts[] {
        { "jalv: bar and beat in the bar, when the transport changes", Fields::barAndBarBeat, false, 0.0 },
        { "Ardour: bar and beat in the bar on its tick grid, every run", Fields::barAndBarBeat, true, 1920.0 },
        { "Carla: bar, beat in the bar as a float and the whole beat in the bar, every run", Fields::carla, true, 0.0 },
        { "a host that sends the running beat alone, every run", Fields::runningBeat, true, 0.0 },
        { "Qtractor: the bar, its first beat as barBeat and the whole beat in it from 1, in the first run after the whole beat changes",
          Fields::qtractor, false, 0.0, true },
    };

    // Four bars of 4/4 at 120 BPM, a loop back to bar 0, then on through two more bars.
    constexpr int beat = 24000, loopAt = 16 * beat, numSamples = loopAt + 8 * beat;
    const std::vector<TransportChange> changes { { 0, true, 120.0, 0.0 }, { loopAt, true, 120.0, 0.0 } };

    // Three-four at 90 BPM from the middle of bar 2, in blocks of 300 (positions between samples).
    const std::vector<TransportChange> threeFour { { 0, true, 90.0, 7.5 } };

    for (const auto& host : hosts)
    {
        Session session { changes, 48000.0, 512, host.fields, 4, 4.0, host.everyRun, host.ticksPerBeat, host.onWholeBeatChange };
        auto lv2 = createInstance();
        ASSERT_NE (lv2, nullptr);
        const auto gains = renderGains (*lv2, numSamples, session);

        for (int b = 0; b < numSamples / beat; ++b)
        {
            EXPECT_EQ (gains[(size_t) (b * beat + 1000)], 0.0f) << host.name << ", beat " << b;
            EXPECT_GT (gains[(size_t) (b * beat + beat - 1)], 0.99f) << host.name << ", beat " << b;
        }

        const auto fromVst3 = renderVst3Gains (numSamples, session);
        const auto at = vst3test::firstDifference (gains, fromVst3);
        EXPECT_EQ (at, -1) << host.name << ": LV2 " << gains[(size_t) std::max (at, 0)] << ", VST3 " << fromVst3[(size_t) std::max (at, 0)];

        // Whole beats cannot tell where between two beats a transport starts: see the next test.
        if (host.onWholeBeatChange)
            continue;

        Session odd { threeFour, 48000.0, 300, host.fields, 4, 3.0, host.everyRun, host.ticksPerBeat };
        auto other = createInstance (48000.0, 300);
        ASSERT_NE (other, nullptr);
        const auto oddGains = renderGains (*other, 6 * 32000, odd);
        const auto oddAt = vst3test::firstDifference (oddGains, renderVst3Gains (6 * 32000, odd));
        EXPECT_EQ (oddAt, -1) << host.name << ", three-four in blocks of 300";
    }
}

TEST (Lv2Processing, FollowsQtractorsWholeBeatsAsCloselyAsTheyAllow)
{
    // Three-four at 90 BPM from the middle of a beat, in runs of 300 frames, in Qtractor's form,
    // whose frames here do not agree with its beats, as on a timeline of several tempi: only the
    // whole beats count, so the plug-in cannot know where between two beats the transport
    // started; its first duck comes within one run of the host's beat, and once a beat falls on a
    // run's start (beat 9, at frame 48000) it is on time: to the sample, where the test's own
    // transport, a sum of runs, does not round the beat a sample away.
    Session session { { { 0, true, 90.0, 7.5 } }, 48000.0, 300, TimePosition::Fields::qtractor, 4, 3.0 };
    session.onWholeBeatChange = true;
    constexpr int beat = 32000, numSamples = 12 * beat, exactFrom = 48000;

    auto lv2 = createInstance (48000.0, 300);
    ASSERT_NE (lv2, nullptr);
    const auto gains = renderGains (*lv2, numSamples, session);
    const auto fromVst3 = renderVst3Gains (numSamples, session);

    auto lv2Ducks = vst3test::duckStarts (gains);
    const auto vst3Ducks = vst3test::duckStarts (fromVst3);

    // The host says the transport starts on beat 7: the plug-in ducks there, as it must when that is so.
    ASSERT_FALSE (lv2Ducks.empty());
    EXPECT_LT (lv2Ducks.front(), 1000);
    lv2Ducks.erase (lv2Ducks.begin());

    ASSERT_EQ (lv2Ducks.size(), vst3Ducks.size());
    ASSERT_GE (vst3Ducks.size(), 11u);

    for (size_t d = 0; d < vst3Ducks.size(); ++d)
    {
        EXPECT_GE (lv2Ducks[d], vst3Ducks[d] - 1) << "duck " << d;
        EXPECT_LT (lv2Ducks[d], vst3Ducks[d] + (vst3Ducks[d] < exactFrom ? 300 : 2)) << "duck " << d;
    }
}

TEST (Lv2Processing, TheHostsEnableControlBypasses)
{
    auto lv2 = createInstance();
    ASSERT_NE (lv2, nullptr);
    lv2->setEnabled (false);

    std::mt19937 random (3);
    auto position = TimePosition::atQuarterNote (0.0, 120.0);
    auto audio = vst3test::noiseBlock (random, 2, 512);
    const auto input = audio;
    lv2->run (audio, nullptr, 512, &position);
    EXPECT_EQ (audio, input);
}

} // namespace lv2test
