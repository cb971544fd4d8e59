// SPDX-License-Identifier: AGPL-3.0-or-later
#include "WavFile.h"

#include <cstdint>
#include <cstdio>

namespace
{
// Writes the low byte first, as WAV requires, whatever the byte order of the machine: 0x1234
// becomes 34 12.
void put16 (std::FILE* f, std::uint16_t v)
{
    std::fputc (v & 0xff, f);
    std::fputc (v >> 8, f);
}
void put32 (std::FILE* f, std::uint32_t v)
{
    put16 (f, v & 0xffff);
    put16 (f, v >> 16);
}
} // namespace

bool writeWavFile (const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRate)
{
    if (channels.empty())
        return false;

    auto* f = std::fopen (path.c_str(), "wb");

    if (f == nullptr)
        return false;

    const auto numChannels = static_cast<std::uint16_t> (channels.size());
    // The first channel sets the length, so every other channel must hold at least as many
    // samples; the loop below indexes them without a check.
    const auto frames = static_cast<std::uint32_t> (channels[0].size());
    const auto dataBytes = frames * numChannels * 4u;
    const auto rate = static_cast<std::uint32_t> (sampleRate);

    std::fputs ("RIFF", f);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    put32 (f, 36u + dataBytes);
    std::fputs ("WAVEfmt ", f);
    put32 (f, 16);
    put16 (f, 3); // IEEE float
    put16 (f, numChannels);
    put32 (f, rate);
    put32 (f, rate * numChannels * 4u);
    put16 (f, static_cast<std::uint16_t> (numChannels * 4u));
    put16 (f, 32);
    std::fputs ("data", f);
    put32 (f, dataBytes);

    // Samples are interleaved: one from each channel per frame.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            std::fwrite (&channel[i], sizeof (float), 1, f);

    return std::fclose (f) == 0;
}
