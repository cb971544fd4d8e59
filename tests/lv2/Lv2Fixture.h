// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Lv2Host.h"
#include "Timeline.h"

#include <memory>
#include <string>
#include <vector>

namespace lv2test
{
using lv2host::PluginInstance;
using lv2host::TimePosition;

/** The bundle under test: TOVIDRELL_LV2_BUNDLE when set (an installed copy), else the one this build made. */
std::string bundlePath();

/** The plug-in's URI, which the build gives the bundle. */
const char* pluginUri();

/** Mix's control port, found by its name as a host's generic control finds it. */
uint32_t mixPort();

/** The URI under which the plug-in also takes and reports Mix in patch messages. */
const char* mixUri();

/** The lilv world over the bundle's folder and the system's LV2 vocabularies, loaded once. */
lv2host::World& world();
lv2host::UridMap& urids();

/** The plug-in found by its URI, as LV2 hosts find it; null if it is not there. */
const LilvPlugin* plugin();

/** A new instance, activated; null if that fails. */
std::unique_ptr<PluginInstance> createInstance (double sampleRate = 48000.0, int maxBlockSize = 512);

/** A new instance, activated, with Mix set; null if that fails. */
std::unique_ptr<PluginInstance> instanceWithMix (double percent);

/** Sets Mix as a host sets and automates it: its control port, in a run of no frames. */
void setMix (PluginInstance& instance, double percent);

/** Sets Mix by a patch:Set in a run of no frames, as a host that addresses it by its URI does. */
void setMixByMessage (PluginInstance& instance, double percent);

/** A run of silence with no transport, the host's controls as they are. */
void runSilence (PluginInstance& instance, int numSamples);

/** The plug-in's own part of a saved LV2 state (the StateString literal's text; empty if none),
    and a saved state with that literal replaced by another one, written as Turtle writes it. */
std::string stateText (const std::string& turtle);
std::string withStateLiteral (const std::string& turtle, const std::string& literal);

/** The text form in which the plug-in saves its own bytes: their count, a dot, then JUCE's base64. */
std::string toStateText (const uint8_t* data, size_t size, const std::string& count);

/** A saved state with the plug-in's part replaced by the given processor bytes, in the plug-in's own form. */
std::string withProcessorBytes (const std::string& turtle, const std::vector<uint8_t>& bytes);
std::string fromStateText (const std::string& text);

/** Mix as the plug-in saves it, in percent (NaN if the state holds none). */
double savedMixPercent (PluginInstance& instance);

using anyhost::TransportChange;

struct Session
{
    std::vector<TransportChange> changes; // empty: the host sends no time position at all
    double sampleRate = 48000.0;
    int blockSize = 512;
    TimePosition::Fields fields = TimePosition::Fields::barAndBarBeat;
    int32_t beatUnit = 4;
    double beatsPerBar = 4.0;

    // Ardour and Carla send the position in every run, not only when the transport changes.
    bool everyRun = false;

    // Ardour rounds the beat within the bar to its tick grid (1920 ticks a beat); 0 sends it unrounded.
    double ticksPerBeat = 0.0;

    // Qtractor sends the position in the first run after the whole beat changes, not only when the
    // transport changes.
    bool onWholeBeatChange = false;
};

/** The host's timeline through a session, the same for the LV2 render and the VST3 one it is held
    against: before the first change the transport is stopped, and with no change at all the host
    tells nothing. */
anyhost::Timeline timelineOf (const Session& session);

/** Constant one through the instance: each output sample is the gain it applied. */
std::vector<float> renderGains (PluginInstance& instance, int numSamples, const Session& session);

} // namespace lv2test
