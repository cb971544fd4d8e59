// SPDX-License-Identifier: AGPL-3.0-or-later
// Arbitrary bytes as a saved project's state, handed to the built module the way a
// host restores it: the component's setState, then the controller's setComponentState,
// on a thread with a host worker's 256 KB stack. Every input starts from a new instance's
// state, so that a finding reproduces from its file alone. Beyond the sanitizers' own
// checks (and stack exhaustion) it stops on:
// - an allocation larger than a small multiple of the stream,
// - a restored Mix that does not survive a save and a restore into a second instance, which
//   holds another Mix before, so that a saved state the plug-in refuses shows too.
// What the module itself carries from input to input (its string pool) must not change
// what a restore does.

#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
struct Instances
{
    std::unique_ptr<vst3host::PluginInstance> restored = fuzzsupport::preparedInstance();
    std::unique_ptr<vst3host::PluginInstance> reloaded = fuzzsupport::preparedInstance();
    std::vector<uint8_t> freshState = restored->saveComponentState();
    std::vector<uint8_t> halfMixState = [this]
    {
        reloaded->controller->setParamNormalized (vst3test::mixId(), 0.5);
        return reloaded->saveComponentState();
    }();
    Steinberg::Vst::ParamID mix = vst3test::mixId();
    Steinberg::Vst::ParamID bypass = vst3test::bypassId();
};

Instances* instances = nullptr;

/** The bytes as text, for a report: anything unprintable as an escape, so that a byte
    that is no UTF-8 inside a name shows. */
std::string printable (const std::vector<uint8_t>& bytes)
{
    std::string text;

    for (auto b : bytes)
    {
        if (b >= 0x20 && b < 0x7f && b != '\\')
        {
            text += static_cast<char> (b);
        }
        else
        {
            char escape[5];
            std::snprintf (escape, sizeof (escape), "\\x%02x", b);
            text += escape;
        }
    }

    return text;
}

/** What tells a fault of the saved state from one of timing: what the second instance saves
    now, and the same state restored once more, into it and into a new instance. */
void reportMixThatDidNotRestore (double mix, double reloadedMix, const std::vector<uint8_t>& saved)
{
    auto& other = *instances->reloaded;
    std::fprintf (stderr, "restored Mix %.17g, saved and restored again %.17g; saved:\n%s\n",
                  mix, reloadedMix, printable (saved).c_str());
    std::fprintf (stderr, "the second instance now saves:\n%s\n", printable (other.saveComponentState()).c_str());

    fuzzsupport::onHostWorkerStack ([&]
                                    { other.restoreComponentState (saved); });
    std::fprintf (stderr, "restored into it once more: %.17g\n", other.controller->getParamNormalized (instances->mix));

    auto third = fuzzsupport::preparedInstance();
    fuzzsupport::onHostWorkerStack ([&]
                                    { third->restoreComponentState (saved); });
    std::fprintf (stderr, "restored into a new instance: %.17g\n", third->controller->getParamNormalized (instances->mix));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::allocationwatch::install();
    instances = new Instances();
    fuzzsupport::releaseAtExit (instances);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& plugin = *instances->restored;
    auto& other = *instances->reloaded;
    plugin.restoreComponentState (instances->freshState);

    const std::vector<uint8_t> bytes (data, data + size);
    fuzzsupport::onHostWorkerStack ([&]
                                    { fuzzsupport::allocationwatch::requireBounded (size, [&]
                                                                                    { plugin.restoreComponentState (bytes); }); });

    const auto mix = plugin.controller->getParamNormalized (instances->mix);
    fuzzsupport::require (std::isfinite (mix) && mix >= 0.0 && mix <= 1.0, "restored Mix is not a normalised value");

    // What the plug-in saves now must bring the same Mix and bypass back.
    other.restoreComponentState (fuzzsupport::identical (mix, 1.0) ? instances->halfMixState : instances->freshState);
    const auto saved = plugin.saveComponentState();
    fuzzsupport::onHostWorkerStack ([&]
                                    { other.restoreComponentState (saved); });
    const auto reloadedMix = other.controller->getParamNormalized (instances->mix);

    if (! fuzzsupport::identical (reloadedMix, mix))
        reportMixThatDidNotRestore (mix, reloadedMix, saved);

    fuzzsupport::require (fuzzsupport::identical (reloadedMix, mix), "saved Mix did not restore");
    fuzzsupport::require (fuzzsupport::identical (other.controller->getParamNormalized (instances->bypass),
                                                  plugin.controller->getParamNormalized (instances->bypass)),
                          "saved bypass did not restore");

    fuzzsupport::requireCleanAudio (plugin);
    return 0;
}
