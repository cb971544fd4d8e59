// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace anyhost
{

/** Audio as the hosts hold it: one vector per channel. */
using Channels = std::vector<std::vector<float>>;

/** The bus arrangement a host asks for. A format whose ports are fixed takes what it has. */
struct Layout
{
    int mainChannels = 2;
    int sidechainChannels = 2;
    bool sidechainActive = false; // VST3's sidechain bus; the other formats always have theirs
};

/** How a host hands its buffers over in a process call; every format lets hosts differ, each in
    its own ways, and a host ignores what its format cannot say. */
struct BufferUse
{
    bool inPlace = false; // each main output on its input's buffer; else buffers of the host's own
    bool sidechainBuffers = true; // VST3: false gives the sidechain bus no channels and no buffers
    uint64_t inputSilentMask = 0; // the main input's channels flagged: VST3's silence flags, CLAP's constant mask
    bool newBuffersEachRun = false; // LV2: the audio ports connected to other buffers in every other run

    static BufferUse inPlaceBuffers()
    {
        BufferUse use;
        use.inPlace = true;
        return use;
    }
};

} // namespace anyhost
