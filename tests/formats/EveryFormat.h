// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Plugin.h"
#include "Timeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The plug-in this build made, in each of its formats behind the one interface, for the
// behaviours every format must share: each suite is written once and runs for every format.

namespace formats
{

/** One of the build's formats, as a host meets it. */
struct Format
{
    std::string name;

    /** A new instance, not yet prepared; null if that fails. */
    std::function<std::unique_ptr<anyhost::Plugin>()> create;

    /** A state of the instance's that holds the given processor bytes, in the format's own form;
        and the processor bytes a saved state holds. */
    std::function<std::vector<uint8_t> (anyhost::Plugin&, const std::vector<uint8_t>& processorBytes)> stateHolding;
    std::function<std::vector<uint8_t> (const std::vector<uint8_t>& state)> processorBytesOf;

    /** Whether a refused state is answered as not restored (else it is said to be taken). */
    bool saysWhenRefused = false;

    /** The framework's uncontended locks in each process call, besides a parameter's (the VST3
        wrapper takes its processor's callback lock). */
    long locksEachProcessCall = 0;

    /** Whether an instance exists only once prepared (LV2 instantiates at a rate and block length). */
    bool instantiatesWhenPrepared = false;

    /** A position as the format's wire carries it (CLAP's fixed point); empty: exactly. */
    std::function<double (double quarterNotes)> positionOnTheWire;
};

/** Every format this build has: the VST3 module and the CLAP, and on Linux the LV2 plug-in. */
std::vector<Format> everyFormat();

/** The format's name as a test's name, for the suites' instantiation, and as the test framework
    prints the parameter. */
std::string nameOf (const ::testing::TestParamInfo<Format>& info);
inline void PrintTo (const Format& format, std::ostream* out) { *out << format.name; }

/** An instance prepared at the rate and block length, with Mix set; null if that fails. */
std::unique_ptr<anyhost::Plugin> instanceWithMix (const Format& format, double percent, double sampleRate = 48000.0,
                                                  int maxBlockSize = 512);

void setMix (anyhost::Plugin& plugin, double percent);

/** Mix as the host reads it, in percent. */
double mixPercent (anyhost::Plugin& plugin);

/** Mix as the instance saves it now, in percent, read from the processor's bytes in its state;
    NaN if it saves none. */
double savedMixPercent (const Format& format, anyhost::Plugin& plugin);

/** Constant one through the instance along a host's timeline, in blocks of the given length:
    each output sample is the gain the plug-in applied. */
std::vector<float> renderGains (anyhost::Plugin& plugin, anyhost::Timeline timeline, int numSamples, int blockSize);

} // namespace formats
