// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Reference.h"

#include "Vst3Fixture.h"

#include <algorithm>

namespace lv2test
{
std::vector<float> renderVst3Gains (int numSamples, const Session& session)
{
    auto plugin = vst3test::preparedInstance (session.sampleRate, {}, session.blockSize);

    if (plugin == nullptr)
        return {};

    std::vector<float> gains;
    std::vector<std::vector<float>> buffer (2, std::vector<float> (static_cast<size_t> (session.blockSize)));
    SessionTransport sessionTransport (session);
    vst3host::Transport transport;

    for (int start = 0; start < numSamples; start += session.blockSize)
    {
        const auto n = std::min (session.blockSize, numSamples - start);

        sessionTransport.beginBlock (start);
        transport.playing = sessionTransport.playing;
        transport.tempo = sessionTransport.tempo;
        transport.ppqPosition = sessionTransport.quarterNotes;

        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 1.0f);

        if (session.changes.empty())
            plugin->processWithContext (buffer, nullptr, n, nullptr);
        else
            plugin->process (buffer, nullptr, n, transport);

        gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + n);
        sessionTransport.endBlock (n);
    }

    return gains;
}

} // namespace lv2test
