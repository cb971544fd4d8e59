// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Fixture.h"
#include "Lv2Recording.h"

#include <gtest/gtest.h>

namespace lv2test
{

// Debian 12's LV2 hosts that speak no atoms, as each really meets the plug-in: recorded from the
// host itself (tools/lv2-recorder/record-hosts.sh) and played back call for call. None sends a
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

        size_t outputsHeard = 0;

        for (const auto& [port, samples] : outcome.outputs)
        {
            if (samples.empty())
                continue; // a host that leaves an output unconnected hears nothing there

            ++outputsHeard;
            ASSERT_EQ (samples.size(), static_cast<size_t> (frames)) << "port " << port;

            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ (samples[i], 0.5f * gains[i]) << "port " << port << ", frame " << i;
        }

        EXPECT_EQ (outputsHeard, 2u);
    }
}

} // namespace lv2test
