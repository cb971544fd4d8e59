// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "BuiltModule.h"
#include "Timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace vst3test
{
using namespace Steinberg;
using anyhost::Layout;
using vst3host::PluginInstance;
using anyhost::Transport;

inline std::unique_ptr<PluginInstance> createInstance() { return builtModule().createInstance(); }

/** An instance with its buses arranged and processing started; null if that fails. */
std::unique_ptr<PluginInstance> preparedInstance (double sampleRate = 48000.0, Layout layout = {}, int maxBlockSize = 512);

/** A prepared instance with Mix set as a host automates it; null if that fails. */
std::unique_ptr<PluginInstance> instanceWithMix (double percent);

/** Full-scale white noise, one vector per channel. */
std::vector<std::vector<float>> noiseBlock (std::mt19937& random, int channels, int numSamples);

/** The normalised value the host sends for a Mix percentage. */
inline double mixNormalised (double percent) { return percent / 100.0; }

/** Sets Mix through the controller and the next process call, as a host automates it. */
void setMix (PluginInstance& plugin, double percent);

/** Mix as the host sees it, in percent. */
double mixPercent (PluginInstance& plugin);

/** Mix's display text for a normalised value, as the controller gives it to a host; empty if it gives none. */
std::string mixText (PluginInstance& plugin, double normalised);

/** The normalised Mix the controller reads from text a user types into the host; none if it refuses it. */
std::optional<double> mixValueForText (PluginInstance& plugin, const std::string& text);

/** What a new instance saves with Mix at the given percentage. */
std::vector<uint8_t> savedStateWithMix (double percent);

struct Blocks
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    Transport transport;
    bool advancePosition = true;
};

/** Runs constant-one input through the plug-in; each output sample is then the applied gain. */
std::vector<float> renderGains (PluginInstance& plugin, int numSamples, Blocks blocks, int channels = 2);

/** Constant one through a new instance along a host's timeline, in blocks of blockSize, every
    block telling the transport as VST3 hosts do; each position as positionAsSent gives it (on
    another format's grid, say). Empty if there is no instance. */
std::vector<float> renderAlong (anyhost::Timeline timeline, int numSamples, double sampleRate, int blockSize, int channels = 2,
                                const std::function<double (double)>& positionAsSent = {});

/** A session as a host plays it, block by block: 120 BPM from beat 0, a level in on every sample
    (so at one each output sample is the gain applied), what the host does between blocks and
    what it sends with each. Every part may be left empty; then the host does the plain thing. */
struct ScriptedSession
{
    double sampleRate = 48000.0;
    int maxBlockSize = 512;

    std::function<int (int block)> blockLength; // the maximum
    std::function<float (int block)> input; // one
    std::function<anyhost::BufferUse (int block)> buffers; // in place, the sidechain's buffers given
    std::function<bool (int block)> hasContext; // a context in every call

    /** Calls a host makes to the instance before the block starts. */
    std::function<void (PluginInstance&, int block)> before;

    /** A Mix change sent with the block, normalised, at an offset into it; none by default. */
    struct MixChange
    {
        int offset;
        double normalised;
    };
    std::function<std::optional<MixChange> (int block, int length)> mixChange;

    /** The position as the host sends it: the running quarter notes by default. */
    std::function<double (double quarterNotes)> positionAsSent;
};

/** The gains of the session's first numSamples samples through the instance. */
std::vector<float> play (PluginInstance& plugin, int numSamples, const ScriptedSession& session);

/** The first sample at which two renders differ (or the shorter one ends); -1 when they are the same. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b);

/** Success when two renders are the same sample for sample; else the first sample where they differ, and both values. */
::testing::AssertionResult sameGains (const std::vector<float>& actual, const std::vector<float>& expected);

/** Success when another format's render of a session is whole, holds only usable samples and is
    the VST3 module's render of the same session, sample for sample. */
::testing::AssertionResult soundsAsTheVst3Module (const std::vector<float>& gains, const std::vector<float>& fromVst3, size_t numSamples);

/** Where each duck of a render of constant one starts: the first sample of each dip below half the gain. */
std::vector<int> duckStarts (const std::vector<float>& gains);

/** Samples that are NaN, infinite or subnormal. */
int countUnusableSamples (const std::vector<float>& samples);

} // namespace vst3test
