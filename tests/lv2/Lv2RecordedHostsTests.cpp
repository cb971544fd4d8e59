// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"
#include "Lv2Recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace lv2test
{
namespace
{
    constexpr auto timePosition = "http://lv2plug.in/ns/ext/time#Position";

    double numberOf (const lv2host::Recording::Event& event, const std::string& key, double fallback)
    {
        for (const auto& property : event.properties)
            if (property.key == "http://lv2plug.in/ns/ext/time#" + key)
                return std::stod (property.value.text);

        return fallback;
    }

    /** Where a host's transport really is, from the record of a session with it: at each of its
        positions that starts, stops, moves or re-times the transport, the position the host's own
        timeline has at that frame (beatAt, given the frame and the tempo sent), exactly, as the
        running beat. In between, a transport moves on by itself. */
    Session hostsTimeline (const lv2host::Recording& recording, const std::function<double (double frame, double tempo)>& beatAt)
    {
        Session session;
        session.sampleRate = recording.sampleRate;
        session.fields = TimePosition::Fields::runningBeat;
        int64_t at = 0;
        double speed = 0.0, tempo = 0.0, frame = -1.0;

        for (const auto& step : recording.steps)
        {
            if (step.kind != lv2host::Recording::Step::Kind::run)
                continue;

            for (const auto& event : step.events)
            {
                if (event.objectType != timePosition)
                    continue;

                const auto newSpeed = numberOf (event, "speed", 0.0), newTempo = numberOf (event, "beatsPerMinute", 120.0),
                           newFrame = numberOf (event, "frame", 0.0);
                const auto differs = [] (double a, double b)
                { return std::abs (a - b) > 1.0e-9; };

                if (session.changes.empty() || differs (newSpeed, speed) || differs (newTempo, tempo) || differs (newFrame, frame))
                    session.changes.push_back ({ static_cast<int> (at), newSpeed > 0.5, newTempo, beatAt (newFrame, newTempo) });

                speed = newSpeed;
                tempo = newTempo;
                frame = newFrame;
            }

            const auto frames = static_cast<int64_t> (step.frames) * step.times;
            at += frames;
            frame += speed * static_cast<double> (frames);
        }

        return session;
    }

    /** Plays a host's recorded session through the plug-in and holds each output against the plug-in
        given the host's exact timeline; at least eight beats must duck. */
    void expectTheHostsTimelineToTheSample (const lv2host::Recording& recording, const Session& timeline)
    {
        ASSERT_GE (timeline.changes.size(), 2u) << "the record holds no start";

        const auto outcome = recording.play (world(), urids(), plugin(), 1.0f);
        ASSERT_TRUE (outcome.instantiated);

        auto reference = createInstance (recording.sampleRate);
        ASSERT_NE (reference, nullptr);
        const auto expected = renderGains (*reference, static_cast<int> (recording.totalFrames()), timeline);
        const auto silent = [] (float gain)
        { return gain < 0.01f; };
        const auto ducked = std::count_if (expected.begin(), expected.end(), silent);
        ASSERT_GT (ducked, 8 * 500) << "fewer than eight beats ducked";

        size_t outputsHeard = 0;

        for (const auto& [port, samples] : outcome.outputs)
        {
            ++outputsHeard;
            EXPECT_TRUE (vst3test::sameGains (samples, expected)) << "port " << port;
        }

        EXPECT_EQ (outputsHeard, 2u);
    }
} // namespace

// Debian 12's LV2 hosts that speak no atoms, as each really meets the plug-in: recorded from the
// host itself (tools/lv2-recorder/debian-hosts.sh record), Mix set to 50 by the host's own means,
// and played back call for call. None sends a tempo, so the audio rests at Mix 50's resting gain,
// as without a transport.
//   ffmpeg    -af lv2: no options; every buffer new in each run, the outputs swapped about
//   lv2file   no bound on its runs, urid:unmap given without its data
//   ecasound  no feature at all, not even urid:map; in place, atom ports unconnected
//   lv2apply  lilv's own tool: no feature at all, runs of one frame, atom ports on empty buffers
//   gstreamer its LV2 elements: log, urid:map and unmap; the element's properties on the control ports
//   pipewire  the desktop's audio server, its filter-chain: the atom ports unconnected although
//             they were required, runs of 2048
TEST (Lv2RecordedHosts, EachInstantiatesAndRunsAFileAtTheRestingGain)
{
    for (const auto* host : { "ffmpeg", "lv2file", "ecasound", "lv2apply", "gstreamer", "pipewire" })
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
        setMix (*reference, 50.0);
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
            EXPECT_TRUE (vst3test::sameGains (samples, resting)) << "port " << port;
        }

        EXPECT_EQ (outputsHeard, 2u);
    }
}

// Qtractor 0.9.31 at 120 BPM, 48 kHz and 512-frame periods, as recorded from Qtractor itself
// (tests/qtractor/session.sh with the recorder as the plug-in). It sends its position when the
// transport starts, stops or moves and in the first period after each whole beat, in its own
// reading of LV2's fields: the beat cut to a whole number, and the frame on its own timeline.
// Every beat ducks to the sample where Qtractor's beat is, as the plug-in does with the exact
// position given at each change of the transport.
TEST (Lv2RecordedHosts, InQtractorEveryBeatDucksToTheSample)
{
    for (const auto* session : { "qtractor-roll-from-a-beat", // the transport rolls from frame 0
                                 "qtractor-roll-between-beats", // from a quarter into beat 1
                                 "qtractor-locate-while-rolling", // from 0, moved between beats 5 and 6
                                 "qtractor-stop-and-roll-on", // from 0, stopped between beats 4 and 5, then on
                                 "qtractor-tempo-change" }) // 150 BPM from beat 8
    {
        SCOPED_TRACE (session);
        const auto recording = lv2host::Recording::load (std::string (TOVIDRELL_LV2_HOST_RECORDS) + "/" + session + ".txt");
        ASSERT_EQ (recording.host, "qtractor");
        // Qtractor's own timeline is timed at one tempo, the one it sends, from frame 0.
        const auto timeline = hostsTimeline (recording, [&] (double frame, double tempo)
                                             { return frame * (tempo / (60.0 * recording.sampleRate)); });
        expectTheHostsTimelineToTheSample (recording, timeline);
    }
}

// MusE 4.1.0 at 120 BPM, 48 kHz and 512-frame periods, as recorded from MusE itself
// (tests/muse/session.sh with the recorder as the plug-in). It sends its position in every period:
// time:frame exact, the beat rounded down to its tick grid (1/384 of a beat by default, up to 62
// frames at 120 BPM), and the tempo from its own tempo map. Every beat ducks to the sample where
// MusE's beat is, as the plug-in does with the exact position given at each change of the transport.
TEST (Lv2RecordedHosts, InMuseEveryBeatDucksToTheSample)
{
    struct Record
    {
        const char* session;
        double tempoChangeFrame; // MusE's map: 120 BPM, and 90 from this frame on; 0 for none
    };

    for (const auto& record : { Record { "muse-roll-from-a-beat", 0.0 },
                                Record { "muse-roll-at-1536-ticks", 0.0 },
                                Record { "muse-roll-between-beats", 0.0 }, // from a quarter into beat 1
                                Record { "muse-locate-while-rolling", 0.0 }, // from 0, moved to beat 1.25
                                Record { "muse-stop-and-roll-on", 0.0 },
                                Record { "muse-tempo-change", 192000.0 }, // 90 BPM from bar 3
                                Record { "muse-wave-track", 0.0 } })
    {
        SCOPED_TRACE (record.session);
        const auto tempoChangeFrame = record.tempoChangeFrame;
        const auto recording = lv2host::Recording::load (std::string (TOVIDRELL_LV2_HOST_RECORDS) + "/" + record.session + ".txt");
        ASSERT_EQ (recording.host, "muse");
        const auto perFrame = [&] (double tempo)
        { return tempo / (60.0 * recording.sampleRate); };
        const auto timeline = hostsTimeline (recording, [&] (double frame, double)
                                             {
                                                 if (tempoChangeFrame <= 0.0 || frame <= tempoChangeFrame)
                                                     return frame * perFrame (120.0);

                                                 return tempoChangeFrame * perFrame (120.0) + (frame - tempoChangeFrame) * perFrame (90.0); });
        expectTheHostsTimelineToTheSample (recording, timeline);
    }
}

} // namespace lv2test
