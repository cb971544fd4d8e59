// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

/** Writes 32-bit float WAV files, one vector per channel. */
bool writeWavFile (const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRate);
