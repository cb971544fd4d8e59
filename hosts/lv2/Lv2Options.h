// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What a host gives a plug-in when it instantiates it: features, and options among them.
// LV2 obliges a host to little here, and hosts differ.

#include "Lv2World.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lv2host
{

/** An option as a host gives it: its key, the atom type and the bytes of its value. */
struct OptionValue
{
    std::string key, type;
    std::vector<uint8_t> bytes; // the value's size is theirs

    /** A number in a host's own form: an integer or a floating-point number of the given size. */
    static OptionValue number (const char* key, const char* type, uint32_t size, double value);
};

/** How a host gives its block lengths among the instance's options: hosts differ. */
struct BlockLengthOptions
{
    const char* type = LV2_ATOM__Int; // the atom type of the lengths
    uint32_t size = sizeof (int32_t); // their size in bytes: Audacity gives atom:Ints of 8 bytes

    bool givesMaximum = true; // false: no maxBlockLength among the options
    bool givesMinimumAndNominal = false; // Audacity gives minBlockLength and nominalBlockLength too

    // The maxBlockLength given, when it is not the length of the host's buffers.
    bool announcesOtherMaximum = false;
    double announcedMaximum = 0.0;

    bool givesOptions = true; // false: no opts:options feature at all
    bool bounded = true; // false: no bufs:boundedBlockLength, so runs need not keep to the maximum

    /** The options of the jalv, Ardour and Carla kind: these lengths, the sequence size and the rate. */
    std::vector<OptionValue> options (int maxBlockSize, double sampleRate, uint32_t sequenceSize) const;
};

/** The features one instance is given, which outlive it: urid:map and urid:unmap (some hosts give
    neither), the options if the host gives that feature, and features given with no data
    (bufs:boundedBlockLength; lv2file gives urid:unmap so). */
class InstanceFeatures
{
public:
    InstanceFeatures (UridMap& urids, bool givesOptions, const std::vector<OptionValue>& options,
                      const std::vector<std::string>& dataless, bool givesUnmap = true, bool givesMap = true);

    const LV2_Feature* const* get() const { return pointers.data(); }

    InstanceFeatures (const InstanceFeatures&) = delete;
    InstanceFeatures& operator= (const InstanceFeatures&) = delete;

private:
    std::vector<OptionValue> values;
    std::vector<LV2_Options_Option> options;
    std::vector<std::string> uris;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
};

} // namespace lv2host
