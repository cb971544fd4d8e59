// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Reference.h"

#include "Vst3Fixture.h"

namespace lv2test
{
std::vector<float> renderVst3Gains (int numSamples, const Session& session)
{
    // Timeline, sample rate and block size all come from the one session, so they agree.
    return vst3test::renderAlong (timelineOf (session), numSamples, session.sampleRate, session.blockSize);
}

} // namespace lv2test
