// SPDX-License-Identifier: AGPL-3.0-or-later
// Arbitrary bytes as a CLAP's saved state, loaded through the state extension the way CLAP
// hosts restore a project, in the pieces the host's stream hands over. Beyond the sanitizers'
// own checks it stops on:
// - an allocation by the plug-in larger than a small multiple of the input,
// - a Mix afterwards outside the parameter's range, or a saved state that does not come back
//   the same through a second instance,
// - audio afterwards that is not finite.
// Everything runs on one thread with a host worker's 256 KB stack, which is the host's main
// thread for the plug-in (CLAP hosts load and save state there), and every input starts from
// a new instance's state, so that a finding reproduces from its file alone.

#include "ClapFixture.h"
#include "FuzzSupport.h"

namespace
{
struct Instances
{
    std::unique_ptr<claptest::PluginInstance> restored = claptest::preparedInstance();
    std::unique_ptr<claptest::PluginInstance> reloaded = claptest::preparedInstance();
    std::vector<uint8_t> goodState = restored != nullptr ? restored->saveState() : std::vector<uint8_t>();
};

Instances* instances = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::allocationwatch::install();

    // The worker is the host's main thread here, where CLAP hosts load and save state.
    fuzzsupport::onHostWorkerStack ([]
                                    { instances = new Instances(); });
    fuzzsupport::require (instances->restored != nullptr && instances->reloaded != nullptr, "the CLAP did not load or activate");
    fuzzsupport::require (! instances->goodState.empty(), "the CLAP saved no state");
    fuzzsupport::releaseAtExit (instances);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input (data, data + size);

    fuzzsupport::onHostWorkerStack ([&]
                                    {
        auto& plugin = *instances->restored;
        auto& other = *instances->reloaded;
        plugin.loadState (instances->goodState);
        other.loadState (instances->goodState);

        fuzzsupport::allocationwatch::requireBounded (size, [&] { plugin.loadState (input); });

        const auto mix = claptest::mixPercent (plugin);
        fuzzsupport::require (mix >= 0.0 && mix <= 100.0, "Mix is outside 0 to 100 after the load");

        // What the plug-in saves now must come back unchanged through a second instance.
        const auto saved = plugin.saveState();
        other.loadState (saved);
        fuzzsupport::require (other.saveState() == saved, "the saved state did not come back the same");

        fuzzsupport::requireCleanBlock ([&] (auto& audio) { plugin.process (audio, nullptr, 64, claptest::Transport {}); }); });

    return 0;
}
