// SPDX-License-Identifier: AGPL-3.0-or-later
#include "HostFixture.h"
#include "Lv2Fixture.h"
#include "Lv2Recording.h"

#include <gtest/gtest.h>

namespace lv2test
{
namespace
{
    /** The frame at which the recorded host first sends a time position that says its transport
        rolls (or stands still), from a frame on; -1 if it never does. */
    int64_t firstPosition (const lv2host::Recording& recording, bool rolling, int64_t from)
    {
        int64_t frame = 0;

        for (const auto& step : recording.steps)
        {
            if (step.kind != lv2host::Recording::Step::Kind::run)
                continue;

            for (const auto& event : step.events)
                for (const auto& property : event.properties)
                    if (frame >= from && event.objectType == "http://lv2plug.in/ns/ext/time#Position"
                        && property.key == "http://lv2plug.in/ns/ext/time#speed" && (std::stof (property.value.text) > 0.5f) == rolling)
                        return frame;

            frame += static_cast<int64_t> (step.frames) * step.times;
        }

        return -1;
    }
} // namespace

// Debian 12's LV2 hosts that speak no atoms, as each really meets the plug-in: recorded from the
// host itself (tools/lv2-recorder/debian-hosts.sh record) and played back call for call. None sends a
// tempo, so the audio rests just below unity, as without a transport.
//   ffmpeg    -af lv2: no options; every buffer new in each run, the outputs swapped about
//   lv2file   no bound on its runs, urid:unmap given without its data
//   ecasound  no feature at all, not even urid:map; in place, atom ports and sidechain unconnected
//   lv2apply  lilv's own tool: no feature at all, runs of one frame, atom ports on empty buffers
//   pipewire  the desktop's audio server, its filter-chain: the atom ports unconnected although
//             they were required, the sidechain on a buffer of silence, runs of 2048
TEST (Lv2RecordedHosts, EachInstantiatesAndRunsAFileAtTheRestingGain)
{
    for (const auto* host : { "ffmpeg", "lv2file", "ecasound", "lv2apply", "pipewire" })
    {
        SCOPED_TRACE (host);
        const auto recording = lv2host::Recording::load (std::string (TOVIDRELL_LV2_HOST_RECORDS) + "/" + host + ".txt");
        ASSERT_EQ (recording.host, host);

        const auto outcome = recording.play (world(), urids(), plugin(), 0.5f);

        if (! outcome.instantiated)
        {
            ADD_FAILURE() << "the plug-in refused to instantiate";
            continue;
        }

        EXPECT_GT (outcome.runs, 0);

        auto reference = createInstance (recording.sampleRate);
        ASSERT_NE (reference, nullptr);
        const auto frames = static_cast<int> (recording.totalFrames());
        const auto gains = renderGains (*reference, frames, Session {});

        std::vector<float> resting;

        for (const auto gain : gains)
            resting.push_back (0.5f * gain);

        size_t outputsHeard = 0;

        for (const auto& [port, samples] : outcome.outputs)
        {
            if (samples.empty())
                continue; // a host that leaves an output unconnected hears nothing there

            ++outputsHeard;
            EXPECT_TRUE (hosttest::sameGains (samples, resting)) << "port " << port;
        }

        EXPECT_EQ (outputsHeard, 2u);
    }
}

// Qtractor rolling from beat 0 at 120 BPM, 48 kHz, 512-frame periods, as recorded from Qtractor
// 0.9.31 itself: a position in the first period after each whole beat changes, in its own reading
// of LV2's fields. Every beat ducks to the sample as the plug-in does with the position given once,
// exactly, at the start.
TEST (Lv2RecordedHosts, QtractorRollingFromABeatDucksOnEveryBeatToTheSample)
{
    const auto recording = lv2host::Recording::load (std::string (TOVIDRELL_LV2_HOST_RECORDS) + "/qtractor-roll-from-a-beat.txt");
    ASSERT_EQ (recording.host, "qtractor");

    const auto rolls = firstPosition (recording, true, 0);
    const auto stops = firstPosition (recording, false, rolls + 1);
    ASSERT_GE (rolls, 0);
    ASSERT_GT (stops, rolls + 4 * 24000) << "the record holds fewer than four beats of rolling";

    const auto outcome = recording.play (world(), urids(), plugin(), 1.0f);
    ASSERT_TRUE (outcome.instantiated);

    auto reference = createInstance (recording.sampleRate);
    ASSERT_NE (reference, nullptr);
    const Session rolling { { { 0, false, 120.0, 0.0 }, { static_cast<int> (rolls), true, 120.0, 0.0 } } };
    const auto expected = renderGains (*reference, static_cast<int> (stops), rolling);

    // Up to the stop: the record goes on with Qtractor's stop and return to the start.
    for (const auto& [port, samples] : outcome.outputs)
    {
        ASSERT_GE (samples.size(), static_cast<size_t> (stops)) << "port " << port;
        const std::vector<float> untilTheStop (samples.begin(), samples.begin() + stops);
        EXPECT_TRUE (hosttest::sameGains (untilTheStop, expected)) << "port " << port << ", rolling from frame " << rolls;
    }
}

} // namespace lv2test
