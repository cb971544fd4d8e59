// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Vst3Host.h"

#include <cstdlib>
#include <string>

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
