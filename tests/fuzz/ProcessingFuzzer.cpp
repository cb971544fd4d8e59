// SPDX-License-Identifier: AGPL-3.0-or-later
// Arbitrary bytes read as a host session: a bus arrangement, a sample rate and block
// size, then blocks with process contexts of any content (NaN, infinities, huge and
// negative values, any flags), parameter changes at any offset and of any value,
// and jumps of the transport. Every output sample must be finite and not subnormal.

#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <limits>

namespace
{
using namespace Steinberg;

// Both the size of the channel buffers and the upper limit of every drawn block length, so the
// fill and check loops stay inside the buffers.
constexpr int maxBlockSize = 8192;
constexpr int maxBlocks = 8;

// Built once and kept for the whole run; each input prepares the same instance again instead of
// loading a new one.
struct Session
{
    std::unique_ptr<vst3host::PluginInstance> plugin = fuzzsupport::preparedInstance();
    Vst::ParamID mix = vst3test::mixId();
    Vst::ParamID bypass = vst3test::bypassId();
    std::vector<std::vector<float>> main = std::vector<std::vector<float>> (2, std::vector<float> (maxBlockSize));
    std::vector<std::vector<float>> sidechain = std::vector<std::vector<float>> (2, std::vector<float> (maxBlockSize));
};

Session* session = nullptr;

// Half the draws come from the table. ConsumeFloatingPoint spans only the finite doubles, so
// infinities and NaN can come from nowhere else.
double anyDouble (FuzzedDataProvider& input)
{
    constexpr double special[] { 0.0, -0.0, 1.0, -1.0, 0.5, 120.0, 1.0e300, -1.0e300, 4.9e-324,
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN() };

    if (input.ConsumeBool())
        return input.PickValueInArray (special);

    return input.ConsumeFloatingPoint<double>();
}

// The second branch can give zero, negative or NaN rates, which prepare may refuse; the caller
// then falls back to 48000.
double sampleRate (FuzzedDataProvider& input)
{
    constexpr double usual[] { 44100.0, 48000.0, 96000.0, 192000.0, 8000.0, 22050.0, 384000.0 };
    return input.ConsumeBool() ? input.PickValueInArray (usual) : anyDouble (input);
}

// The flags in state are drawn apart from the fields, so a field may be marked valid while holding
// NaN. The order of the draws decides which bytes feed which field: changing it gives stored
// inputs another meaning.
Vst::ProcessContext context (FuzzedDataProvider& input)
{
    Vst::ProcessContext c {};
    c.state = input.ConsumeIntegral<uint32>();
    c.sampleRate = anyDouble (input);
    c.projectTimeSamples = input.ConsumeIntegral<int64>();
    c.systemTime = input.ConsumeIntegral<int64>();
    c.continousTimeSamples = input.ConsumeIntegral<int64>();
    c.projectTimeMusic = anyDouble (input);
    c.barPositionMusic = anyDouble (input);
    c.cycleStartMusic = anyDouble (input);
    c.cycleEndMusic = anyDouble (input);
    c.tempo = anyDouble (input);
    c.timeSigNumerator = input.ConsumeIntegral<int32>();
    c.timeSigDenominator = input.ConsumeIntegral<int32>();
    // Braces evaluate their elements from left to right, so these draws have a fixed order, which
    // function arguments would not.
    c.chord = { input.ConsumeIntegral<uint8>(), input.ConsumeIntegral<uint8>(), input.ConsumeIntegral<int16>() };
    c.smpteOffsetSubframes = input.ConsumeIntegral<int32>();
    c.frameRate = { input.ConsumeIntegral<uint32>(), input.ConsumeIntegral<uint32>() };
    c.samplesToNextClock = input.ConsumeIntegral<int32>();
    return c;
}

void addChanges (FuzzedDataProvider& input, vst3host::ParameterChanges& changes, int numSamples)
{
    const auto points = input.ConsumeIntegralInRange (0, 6);

    for (int p = 0; p < points; ++p)
    {
        // Half the points go to Mix, a quarter to bypass and a quarter to an arbitrary id.
        const auto id = input.ConsumeBool() ? session->mix : (input.ConsumeBool() ? session->bypass : input.ConsumeIntegral<uint32>());
        // The max keeps the range valid for an empty block, giving 0 to 0 instead of 0 to -1, on
        // which ConsumeIntegralInRange aborts. The other branch may be negative or past the
        // block's end.
        const auto offset = input.ConsumeBool() ? input.ConsumeIntegralInRange (0, std::max (numSamples - 1, 0))
                                                : input.ConsumeIntegral<int32>();
        const auto value = input.ConsumeBool() ? input.ConsumeProbability<double>() : anyDouble (input);
        changes.add (id, offset, value);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    session = new Session();
    fuzzsupport::releaseAtExit (session);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);
    auto& plugin = *session->plugin;

    anyhost::Layout layout;
    layout.mainChannels = input.ConsumeIntegralInRange (0, 3);
    layout.sidechainChannels = input.ConsumeIntegralInRange (0, 2);
    layout.sidechainActive = input.ConsumeBool();
    // Block lengths are drawn separately below, so a block may be longer than the size announced
    // here, for example 4096 samples after 64.
    const auto announcedBlockSize = input.ConsumeIntegralInRange (0, maxBlockSize);

    // A refused arrangement leaves the host with the plug-in's own, as hosts fall back.
    if (! plugin.prepare (sampleRate (input), announcedBlockSize, layout))
        fuzzsupport::require (plugin.prepare (48000.0, maxBlockSize), "the default arrangement was refused");

    const auto blocks = input.ConsumeIntegralInRange (1, maxBlocks);

    // Stops early once the bytes run out, since further draws would only return fixed minimum
    // values.
    for (int b = 0; b < blocks && input.remaining_bytes() > 0; ++b)
    {
        const auto numSamples = input.ConsumeIntegralInRange (0, maxBlockSize);

        // Processing overwrites main, so the tone is written afresh for each block; adding b
        // starts it one sample later each time.
        for (auto* channels : { &session->main, &session->sidechain })
            for (auto& channel : *channels)
                for (int i = 0; i < numSamples; ++i)
                    channel[(size_t) i] = std::sin (0.01f * static_cast<float> (i + b));

        vst3host::ParameterChanges changes;
        addChanges (input, changes, numSamples);

        const auto withContext = input.ConsumeBool();
        // Drawn even when no context is passed, so the flag alone doesn't shift the bytes that
        // later blocks read.
        const auto c = context (input);
        plugin.processWithContext (session->main, &session->sidechain, numSamples, withContext ? &c : nullptr, &changes);

        for (const auto& channel : session->main)
            for (int i = 0; i < numSamples; ++i)
                fuzzsupport::require (fuzzsupport::isUsable (channel[(size_t) i]), "an output sample is NaN, infinite or subnormal");
    }

    return 0;
}
