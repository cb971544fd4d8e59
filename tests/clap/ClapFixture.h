// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ClapHost.h"
#include "Timeline.h"

#include <memory>
#include <string>
#include <vector>

namespace claptest
{
using claphost::HostOptions;
using anyhost::Layout;
using claphost::PluginInstance;
using anyhost::Transport;

/** The CLAP under test: TOVIDRELL_CLAP when set (an installed copy), else the one this build made. */
std::string clapPath();

/** The file, loaded once for the whole process as a DAW keeps it; null if it does not load. */
claphost::Module* module();

/** The ID of the factory's one plug-in, as a host reads it. */
std::string pluginId();

/** A new instance; null if that fails. */
std::unique_ptr<PluginInstance> createInstance (HostOptions options = {});

/** An instance activated and processing; null if that fails. */
std::unique_ptr<PluginInstance> preparedInstance (double sampleRate = 48000.0, uint32_t maxBlockSize = 512, Layout layout = {});

/** An instance activated and processing, with Mix set; null if that fails. */
std::unique_ptr<PluginInstance> instanceWithMix (double percent);

/** Mix, found by its name among the parameters, as a host finds it. */
clap_id mixId();

/** Sets Mix as a host does while audio is stopped: a value event through a flush. */
void setMix (PluginInstance& instance, double percent);
double mixPercent (const PluginInstance& instance);

using anyhost::TransportChange;

/** A session for both formats: a playing transport with a tempo and a position moves on by
    each block; the VST3 module gets the positions on CLAP's beat grid, as a host keeping one
    timeline for both would give them. */
struct Session
{
    std::vector<TransportChange> changes;
    double sampleRate = 48000.0;
    int blockSize = 512;
    uint32_t channels = 2;
};

/** Constant one through the plug-in: each output sample is the gain it applied. */
std::vector<float> renderGains (PluginInstance& instance, int numSamples, const Session& session);
std::vector<float> renderVst3Gains (int numSamples, const Session& session);

} // namespace claptest
