// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Options.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>

#include <algorithm>
#include <cstring>

namespace lv2host
{

OptionValue OptionValue::number (const char* key, const char* type, uint32_t size, double value)
{
    OptionValue option { key, type, std::vector<uint8_t> (size) };
    const auto store = [&] (auto typed)
    { std::memcpy (option.bytes.data(), &typed, std::min (sizeof (typed), option.bytes.size())); };

    if (std::strcmp (type, LV2_ATOM__Float) == 0 && size == sizeof (float))
        store (static_cast<float> (value));
    else if (std::strcmp (type, LV2_ATOM__Double) == 0)
        store (value);
    else if (size == sizeof (int32_t))
        store (static_cast<int32_t> (value));
    else
        store (static_cast<int64_t> (value)); // little-endian: a shorter size holds its low bytes

    return option;
}

std::vector<OptionValue> BlockLengthOptions::options (int maxBlockSize, double sampleRate, uint32_t sequenceSize) const
{
    const auto length = announcesOtherMaximum ? announcedMaximum : static_cast<double> (maxBlockSize);
    std::vector<OptionValue> result;

    if (givesMaximum)
        result.push_back (OptionValue::number (LV2_BUF_SIZE__maxBlockLength, type, size, length));

    if (givesMinimumAndNominal)
    {
        result.push_back (OptionValue::number (LV2_BUF_SIZE__minBlockLength, type, size, length));
        result.push_back (OptionValue::number (LV2_BUF_SIZE__nominalBlockLength, type, size, length));
    }

    result.push_back (OptionValue::number (LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, sizeof (int32_t), sequenceSize));
    result.push_back (OptionValue::number (LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, sizeof (float), sampleRate));
    return result;
}

InstanceFeatures::InstanceFeatures (UridMap& urids, bool givesOptions, const std::vector<OptionValue>& given,
                                    const std::vector<std::string>& dataless, bool givesUnmap, bool givesMap)
    : values (given), uris (dataless)
{
    // The values stay where they are from here on: the options point into them.
    for (auto& value : values)
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (value.key.c_str()), static_cast<uint32_t> (value.bytes.size()),
                             urids.map (value.type.c_str()), value.bytes.data() });

    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    if (givesMap)
        features.push_back ({ LV2_URID__map, &urids.mapFeature });

    if (givesUnmap)
        features.push_back ({ LV2_URID__unmap, &urids.unmapFeature });

    if (givesOptions)
        features.push_back ({ LV2_OPTIONS__options, options.data() });

    for (const auto& uri : uris)
        features.push_back ({ uri.c_str(), nullptr });

    for (const auto& feature : features)
        pointers.push_back (&feature);

    pointers.push_back (nullptr);
}

} // namespace lv2host
