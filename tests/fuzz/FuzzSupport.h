#pragma once

// What both fuzz targets need: the built module loaded as a host loads it, and
// checks that stop the run with a message a person can read.

#include "BuiltModule.h"
#include "processor/ParameterIDs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzzsupport
{
/** Exactly the same value: a restore must bring back the very same number. */
inline bool identical (double a, double b) { return std::equal_to<double>() (a, b); }

inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

inline bool isUsable (float sample)
{
    return std::isfinite (sample) && std::fpclassify (sample) != FP_SUBNORMAL;
}

/** libFuzzer ends with exit(): the instances must go before the module is unloaded, as a
    host releases them before it unloads a plug-in. */
template <typename Owner>
void releaseAtExit (Owner*& owner)
{
    static Owner** registered = &owner;
    std::atexit ([]
                 { delete *registered; *registered = nullptr; });
}

/** An instance of the built module, buses arranged and processing started. */
inline std::unique_ptr<vst3host::PluginInstance> preparedInstance()
{
    auto plugin = builtModule().createInstance();
    require (plugin != nullptr, "the module did not load or create an instance");
    require (plugin->prepare (48000.0, 512), "the instance did not prepare");
    return plugin;
}

/** One block of noise through the instance; every output sample must be usable. */
inline void requireCleanAudio (vst3host::PluginInstance& plugin)
{
    std::vector<std::vector<float>> audio (2, std::vector<float> (64));

    for (size_t i = 0; i < 64; ++i)
        audio[0][i] = audio[1][i] = std::sin (0.3f * static_cast<float> (i));

    plugin.process (audio, nullptr, 64, vst3host::Transport {});

    for (const auto& channel : audio)
        for (auto s : channel)
            require (isUsable (s), "an output sample is NaN, infinite or subnormal");
}
} // namespace fuzzsupport
