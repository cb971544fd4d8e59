// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What both fuzz targets need: the built module loaded as a host loads it, and
// checks that stop the run with a message a person can read.

#include "BuiltModule.h"
#include "SmallStack.h"

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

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

/** The largest single allocation the calling thread makes while a restore runs; the
    sanitizers own malloc here, and their hook is this build's allocation spy. Only the
    restoring thread counts: the framework's own threads allocate on their own schedule. */
namespace allocationwatch
{
    inline thread_local bool watching = false;
    inline thread_local size_t largest = 0;

    /** What any restore may take besides 16 times its input. It covers the framework's message
        queue, which grows on the restoring thread when its message thread falls behind a fuzzer
        that restores hundreds of times a second under the sanitizers: up to 1.5 MB has been seen. */
    constexpr size_t fixedAllowance = 4 * 1024 * 1024;

    inline void install()
    {
        __sanitizer_install_malloc_and_free_hooks (
            [] (const volatile void*, size_t size)
            {
                if (! watching || size <= largest)
                    return;

                largest = size;

                // Where an allocation that can fail the bound comes from, for the finding's report.
                if (size > fixedAllowance)
                {
                    watching = false;
                    __sanitizer_print_stack_trace();
                    watching = true;
                }
            },
            [] (const volatile void*) {});
    }

    /** Runs the restore and stops the run if one allocation was larger than 16 times the input
        plus the fixed allowance. */
    template <typename Restore>
    void requireBounded (size_t inputSize, Restore&& restore)
    {
        largest = 0;
        watching = true;
        restore();
        watching = false;

        if (largest > 16 * inputSize + fixedAllowance)
        {
            std::fprintf (stderr, "restoring %zu bytes allocated %zu at once\n", inputSize, largest);
            std::abort();
        }
    }
} // namespace allocationwatch

/** Runs a restore on a thread with the stack of a host's worker thread, where hosts often
    restore projects: a restore that exhausts it ends the run as a finding. */
inline void onHostWorkerStack (const std::function<void()>& restore)
{
    static vst3test::SmallStackWorker worker;

    if (! worker.run (restore))
        std::abort();
}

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

/** One block of a tone through a plug-in, processed in place by the given call, in whatever
    format; every output sample must be usable. */
inline void requireCleanBlock (const std::function<void (std::vector<std::vector<float>>&)>& processInPlace)
{
    std::vector<std::vector<float>> audio (2, std::vector<float> (64));

    for (size_t i = 0; i < 64; ++i)
        audio[0][i] = audio[1][i] = std::sin (0.3f * static_cast<float> (i));

    processInPlace (audio);

    for (const auto& channel : audio)
        for (auto s : channel)
            require (isUsable (s), "an output sample is NaN, infinite or subnormal");
}

inline void requireCleanAudio (vst3host::PluginInstance& plugin)
{
    requireCleanBlock ([&] (auto& audio)
                       { plugin.process (audio, nullptr, 64, anyhost::Transport {}); });
}
} // namespace fuzzsupport
