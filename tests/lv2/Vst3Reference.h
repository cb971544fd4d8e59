// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Lv2Fixture.h"

#include <vector>

namespace lv2test
{
/** The same session through the VST3 module: every block states the transport, as VST3 hosts do. */
std::vector<float> renderVst3Gains (int numSamples, const Session& session);

} // namespace lv2test
