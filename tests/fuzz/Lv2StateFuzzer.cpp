// SPDX-License-Identifier: AGPL-3.0-or-later
// Arbitrary bytes as the plug-in's part of a saved LV2 state, restored through the
// LV2 host the way LV2 hosts restore a project. The first byte chooses the form:
// the bytes as the processor's own state, in the base64 text the plug-in writes,
// with its true byte count or with one taken from the input; or the bytes as the
// text itself. Beyond the sanitizers' own checks it stops on:
// - an allocation by the plug-in larger than a small multiple of the input,
// - a restored Mix reported outside 0 to 100, or a saved state that does not come back the same through a second instance,
// - audio afterwards that is not finite.
// Restores run on a thread with a host worker's 256 KB stack, and every input starts from a
// new instance's state, so that a finding reproduces from its file alone.

#include "FuzzSupport.h"
#include "Lv2Fixture.h"

#include <cstring>

namespace
{
struct Instances
{
    std::unique_ptr<lv2test::PluginInstance> restored = lv2test::createInstance();
    std::unique_ptr<lv2test::PluginInstance> reloaded = lv2test::createInstance();
    std::string goodState = restored != nullptr ? restored->saveState() : std::string();
    LV2_URID mixUrid = lv2test::urids().map (lv2test::mixUri());
};

Instances* instances = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::allocationwatch::install();
    instances = new Instances();
    fuzzsupport::require (instances->restored != nullptr && instances->reloaded != nullptr, "the LV2 plug-in did not instantiate");
    fuzzsupport::require (instances->goodState.find ("StateString") != std::string::npos, "the LV2 plug-in saved no state");
    fuzzsupport::releaseAtExit (instances);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = data[0] % 3;
    ++data;
    --size;

    std::string literal;

    if (mode == 0)
    {
        literal = lv2test::toStateText (data, size, std::to_string (size));
    }
    else if (mode == 1 && size >= 8)
    {
        int64_t count = 0;
        std::memcpy (&count, data, 8);
        literal = lv2test::toStateText (data + 8, size - 8, std::to_string (count));
    }
    else
    {
        // The text itself, kept to what a Turtle string holds without escapes.
        for (size_t i = 0; i < size; ++i)
            if (data[i] >= 0x20 && data[i] < 0x7f && data[i] != '"' && data[i] != '\\')
                literal += static_cast<char> (data[i]);
    }

    const auto turtle = lv2test::withStateLiteral (instances->goodState, "\"" + literal + "\"");

    auto& plugin = *instances->restored;
    auto& other = *instances->reloaded;
    plugin.restoreState (instances->goodState);
    other.restoreState (instances->goodState);
    std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
    plugin.run (silence, nullptr, 0); // the reset's own report goes before the input's

    // Only the plug-in's part counts: reading the Turtle is the host's business.
    if (auto state = plugin.parseState (turtle))
        fuzzsupport::onHostWorkerStack ([&]
                                        { fuzzsupport::allocationwatch::requireBounded (turtle.size(), [&]
                                                                                        { plugin.applyState (*state); }); });

    // The Mix the restore set reaches the host on the atom output, when it changed.
    plugin.run (silence, nullptr, 0);
    float reported = 0.0f;

    if (plugin.reportedValue (instances->mixUrid, reported))
        fuzzsupport::require (reported >= 0.0f && reported <= 100.0f, "the plug-in reported a Mix outside 0 to 100");

    // What the plug-in saves now must come back unchanged through a second instance.
    const auto saved = plugin.saveState();
    fuzzsupport::onHostWorkerStack ([&]
                                    { other.restoreState (saved); });
    fuzzsupport::require (lv2test::stateText (other.saveState()) == lv2test::stateText (saved), "the saved state did not come back the same");

    fuzzsupport::requireCleanBlock ([&] (auto& audio)
                                    { plugin.run (audio, nullptr, 64); });

    return 0;
}
