#pragma once

#include "Lv2Host.h"
#include "processor/ParameterIDs.h"

#include <memory>
#include <string>
#include <vector>

namespace lv2test
{
using lv2host::PluginInstance;
using lv2host::TimePosition;

/** The bundle under test: TOVIDRELL_LV2_BUNDLE when set (an installed copy), else the one this build made. */
std::string bundlePath();

/** The lilv world over the bundle's folder and the system's LV2 specifications, loaded once. */
lv2host::World& world();
lv2host::UridMap& urids();

/** The plug-in found by its URI, as LV2 hosts find it; null if it is not there. */
const LilvPlugin* plugin();

/** A new instance, activated; null if that fails. */
std::unique_ptr<PluginInstance> createInstance (double sampleRate = 48000.0, int maxBlockSize = 512);

/** Sets Mix as a host automates it: a patch:Set in a run of no frames. */
void setMix (PluginInstance& instance, double percent);

/** Mix as the plug-in saves it, in percent (NaN if the state holds none). */
double savedMixPercent (PluginInstance& instance);

/** What the transport does from a block's first sample on; hosts send a time position only then. */
struct TransportChange
{
    int atSample;
    bool playing;
    double tempo;
    double quarterNotes;
};

struct Session
{
    std::vector<TransportChange> changes; // empty: the host sends no time position at all
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool runningBeat = false; // as some hosts send it, instead of the bar and the beat within it
    int32_t beatUnit = 4;
    double beatsPerBar = 4.0;
};

/** Constant one through the instance: each output sample is the gain it applied. */
std::vector<float> renderGains (PluginInstance& instance, int numSamples, const Session& session);

} // namespace lv2test
