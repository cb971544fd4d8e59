// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Buses.h"
#include "Transport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anyhost
{

/** A parameter's new value at a sample of a block, normalised over its range; the parameter is
    the index Plugin::parameterIndex gave for its name. */
struct ParameterPoint
{
    int parameter = -1;
    int offset = 0;
    double normalised = 0.0;
};

/** One block as a host hands it over: its length, what the transport says, how the buffers are
    given, and the parameter changes that come with it, in time order. */
struct Block
{
    int numSamples = 0;
    Transport transport;
    BufferUse buffers;
    const ParameterPoint* changes = nullptr;
    size_t numChanges = 0;
};

/** A plug-in instance whatever its format, driven as that format's hosts drive it: each format's
    host implements it over its own instance, so that what every format must do is said once. */
class Plugin
{
public:
    virtual ~Plugin() = default;

    /** The format, as hosts name it: "VST3", "CLAP" or "LV2". */
    virtual const char* format() const = 0;

    /** Starts processing at a rate, for blocks up to a length, with a layout; false when the
        plug-in or its format refuses. Prepared again, the instance starts afresh. */
    virtual bool prepare (double sampleRate, int maxBlockSize, const Layout& layout = {}) = 0;

    /** Deactivates and activates a prepared instance, as hosts do around a pause or a restore;
        activated, the plug-in starts afresh at the preparation's rate and block length. */
    virtual void deactivate() = 0;
    virtual bool activate() = 0;

    /** One block, its output replacing the main channels (each at least the block long); the
        sidechain may be null. False when the call failed. A host's side allocates nothing here
        for blocks of up to 16 changes once a few blocks have passed. */
    virtual bool process (Channels& main, Channels* sidechain, const Block& block) = 0;

    /** The state as a host keeps it in a project, in the format's own bytes (an LV2 host's is
        Turtle), and restoring one; false when the host or the plug-in says it was not restored. */
    virtual std::vector<uint8_t> saveState() = 0;
    virtual bool restoreState (const std::vector<uint8_t>& bytes) = 0;

    /** Sets a parameter found by its name to a value normalised over its range, as a host does
        between blocks: the plug-in has it before the next block. False if there is no such one. */
    virtual bool setParameter (const std::string& name, double normalised) = 0;

    /** A parameter's value, normalised over its range, as the host reads it now; NaN if none. */
    virtual double parameter (const std::string& name) = 0;

    /** The index by which blocks carry changes of the named parameter, found before processing
        as hosts resolve automation; -1 if there is none. */
    virtual int parameterIndex (const std::string& name) = 0;
};

} // namespace anyhost
