// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Vst3Host.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

/** The module under test: TOVIDRELL_MODULE when set (an installed copy, say), else the one this build made. */
inline std::string builtModulePath()
{
    if (const auto* fromEnvironment = std::getenv ("TOVIDRELL_MODULE"))
        return fromEnvironment;

    return TOVIDRELL_BUILT_MODULE;
}

/** The module under test, loaded once for the whole process as a DAW keeps it. */
inline vst3host::LoadedModule& builtModule()
{
    static vst3host::LoadedModule loaded (builtModulePath());
    return loaded;
}

namespace vst3test
{
/** What a new instance's controller tells a host of the first parameter that answers yes. */
template <typename Matches>
std::optional<Steinberg::Vst::ParameterInfo> parameterInfoWhere (Matches&& matches)
{
    auto plugin = builtModule().createInstance();

    for (Steinberg::int32 i = 0; plugin != nullptr && i < plugin->controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};

        if (plugin->controller->getParameterInfo (i, info) == Steinberg::kResultOk && matches (info))
            return info;
    }

    return std::nullopt;
}

/** The first parameter that answers yes, as a host finds it in a new instance's controller. */
template <typename Matches>
Steinberg::Vst::ParamID parameterWhere (Matches&& matches)
{
    const auto info = parameterInfoWhere (std::forward<Matches> (matches));
    return info.has_value() ? info->id : Steinberg::Vst::kNoParamId;
}

/** Mix, found by its title, as a host finds it. */
inline Steinberg::Vst::ParamID mixId()
{
    static const auto id = parameterWhere ([] (const auto& info)
                                           { return vst3host::toUtf8 (info.title) == "Mix"; });
    return id;
}

/** The bypass switch, found by its flag, as a host finds it. */
inline Steinberg::Vst::ParamID bypassId()
{
    static const auto id = parameterWhere ([] (const auto& info)
                                           { return (info.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0; });
    return id;
}
} // namespace vst3test
