// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <functional>

namespace vst3test
{

std::unique_ptr<PluginInstance> preparedInstance (double sampleRate, Layout layout, int maxBlockSize)
{
    auto plugin = createInstance();

    // Both failures end in null: no instance at all, or one that refuses its setup, which is freed
    // here as the pointer goes out of scope.
    if (plugin != nullptr && ! plugin->prepare (sampleRate, maxBlockSize, layout))
        return nullptr;

    return plugin;
}

std::unique_ptr<PluginInstance> instanceWithMix (double percent)
{
    auto plugin = preparedInstance();

    // setMix needs an instance to refer to, so a failed preparation passes through as null.
    if (plugin != nullptr)
        setMix (*plugin, percent);

    return plugin;
}

// Draws from the caller's generator, one channel after the other, and leaves it advanced: a second
// call gives different noise, the same seed and sizes the same noise again.
std::vector<std::vector<float>> noiseBlock (std::mt19937& random, int channels, int numSamples)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> block ((size_t) channels, std::vector<float> ((size_t) numSamples));

    for (auto& channel : block)
        for (auto& s : channel)
            s = noise (random);

    return block;
}

// Mix has to be told twice, since a VST3 controller and processor learn of a change separately:
// mixPercent reads the first, renders hear the second. 37.5 percent goes to both as 0.375.
void setMix (PluginInstance& plugin, double percent)
{
    const auto id = vst3test::mixId();
    plugin.controller->setParamNormalized (id, mixNormalised (percent));

    vst3host::ParameterChanges changes;
    changes.add (id, 0, mixNormalised (percent));
    // The call below runs zero samples, VST3's way to pass parameters without audio. One sample
    // per channel still gives it real buffers to point to.
    std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
    Transport stopped;
    stopped.playing = false;
    plugin.process (silence, nullptr, 0, stopped, &changes);
}

double mixPercent (PluginInstance& plugin)
{
    // Asks the controller alone, so this says nothing about the gain the processor applies.
    return plugin.controller->getParamNormalized (vst3test::mixId()) * 100.0;
}

std::string mixText (PluginInstance& plugin, double normalised)
{
    Vst::String128 text {};

    if (plugin.controller->getParamStringByValue (vst3test::mixId(), normalised, text) != kResultOk)
        return {};

    return vst3host::toUtf8 (text);
}

std::optional<double> mixValueForText (PluginInstance& plugin, const std::string& text)
{
    Vst::String128 typed {};
    Vst::ParamValue value = 0.0;

    // The text becomes UTF-16 first; if that fails, the controller is not asked and the text
    // counts as refused.
    if (! Vst::StringConvert::convert (text, typed)
        || plugin.controller->getParamValueByString (vst3test::mixId(), typed, value) != kResultOk)
        return std::nullopt;

    return value;
}

int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Exact comparison, with no tolerance. A NaN equals nothing, so it counts as a difference even
    // where both renders hold one; 0.0 and -0.0 count as the same.
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (! std::equal_to<float>() (a[i], b[i]))
            return static_cast<int> (i);

    // With no difference in the shared part, the shorter length is the answer: 512 against 500
    // samples gives 500, an index only the longer one has.
    return a.size() == b.size() ? -1 : static_cast<int> (std::min (a.size(), b.size()));
}

::testing::AssertionResult sameGains (const std::vector<float>& actual, const std::vector<float>& expected)
{
    const auto at = firstDifference (actual, expected);

    if (at < 0)
        return ::testing::AssertionSuccess();

    // When one render ends early, the index lies just past its end, so its value prints as "none".
    const auto valueAt = [at] (const std::vector<float>& gains)
    { return (size_t) at < gains.size() ? std::to_string (gains[(size_t) at]) : std::string ("none"); };

    return ::testing::AssertionFailure() << "at sample " << at << ": " << valueAt (actual) << " against " << valueAt (expected);
}

std::vector<int> duckStarts (const std::vector<float>& gains)
{
    std::vector<int> starts;

    // A start needs a sample at or above 0.5 right before it, so a render that begins below has no
    // start at 0. Gains of 1.0, 0.4, 0.2, 0.5, 0.3 give starts 1 and 4.
    for (size_t i = 1; i < gains.size(); ++i)
        if (gains[i] < 0.5f && gains[i - 1] >= 0.5f)
            starts.push_back ((int) i);

    return starts;
}

::testing::AssertionResult soundsAsTheVst3Module (const std::vector<float>& gains, const std::vector<float>& fromVst3, size_t numSamples)
{
    // Lengths come first: two empty renders would otherwise compare as the same and pass.
    if (gains.size() != numSamples || fromVst3.size() != numSamples)
        return ::testing::AssertionFailure() << gains.size() << " samples, and " << fromVst3.size() << " from the VST3 module, of "
                                             << numSamples;

    // Checked apart from the comparison, as an infinite or subnormal sample found in both renders
    // would count as equal.
    if (const auto unusable = countUnusableSamples (gains); unusable != 0)
        return ::testing::AssertionFailure() << unusable << " samples that are no usable number";

    return sameGains (gains, fromVst3);
}

std::vector<uint8_t> savedStateWithMix (double percent)
{
    auto source = instanceWithMix (percent);
    // Empty bytes mean there was no instance to save from.
    return source != nullptr ? source->saveComponentState() : std::vector<uint8_t>();
}

// The blocks argument is a copy, so the advancing position stays in this call: a second call with
// the same argument starts from the same position, but on an instance that has already played.
std::vector<float> renderGains (PluginInstance& plugin, int numSamples, Blocks blocks, int channels)
{
    std::vector<float> gains;
    gains.reserve (static_cast<size_t> (numSamples));

    std::vector<std::vector<float>> buffer (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (blocks.blockSize)));

    for (int done = 0; done < numSamples; done += blocks.blockSize)
    {
        // The last block takes what is left: 1000 samples in blocks of 512 run as 512 and 488. The
        // block size must be above zero, or the loop never ends.
        const auto n = std::min (blocks.blockSize, numSamples - done);

        // Processing overwrites the buffer, so the ones are written again for each block;
        // otherwise the next block would get the last one's output as its input.
        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 1.0f);

        plugin.process (buffer, nullptr, n, blocks.transport);
        gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + n);

        // 24000 samples at 120 BPM and 48 kHz are one quarter note. The rate must be the one the
        // instance was prepared with for position and audio to agree.
        if (blocks.advancePosition)
            blocks.transport.quarterNotes += n * blocks.transport.tempo / (60.0 * blocks.sampleRate);
    }

    return gains;
}

std::vector<float> renderAlong (anyhost::Timeline timeline, int numSamples, double sampleRate, int blockSize, int channels,
                                const std::function<double (double)>& positionAsSent)
{
    Layout layout;
    layout.mainChannels = channels;
    auto plugin = preparedInstance (sampleRate, layout, blockSize);

    if (plugin == nullptr)
        return {};

    std::vector<float> gains;
    std::vector<std::vector<float>> buffer (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (blockSize)));

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - start);
        // Each block is opened at its first sample, before its transport is read, and closed after
        // processing with the length really played, which is shorter for a last partial block.
        timeline.beginBlock (start);
        auto transport = timeline.transport();

        // Calling an empty std::function throws, so the timeline's own position stands when no
        // mapping is given.
        if (positionAsSent)
            transport.quarterNotes = positionAsSent (transport.quarterNotes);

        for (auto& channel : buffer)
            std::fill (channel.begin(), channel.end(), 1.0f);

        plugin->process (buffer, nullptr, n, transport);
        gains.insert (gains.end(), buffer[0].begin(), buffer[0].begin() + n);
        timeline.endBlock (n);
    }

    return gains;
}

std::vector<float> play (PluginInstance& plugin, int numSamples, const ScriptedSession& session)
{
    std::vector<float> gains;
    // A negative count would turn into a huge size here; held to zero, it gives an empty render.
    gains.reserve (static_cast<size_t> (std::max (numSamples, 0)));
    std::vector<std::vector<float>> main (2, std::vector<float> (static_cast<size_t> (session.maxBlockSize))), sidechain = main;
    Transport transport;
    double quarterNotes = 0.0;

    for (int block = 0, done = 0; done < numSamples; ++block)
    {
        // Runs before anything of the block is made, so what it does to the instance is in force
        // for this block.
        if (session.before)
            session.before (plugin, block);

        // A scripted length must not exceed maxBlockSize, the size of the buffers. Zero is a call
        // without samples that still counts as a block, but a script that gives only zeros never
        // ends.
        const auto n = std::min (session.blockLength ? session.blockLength (block) : session.maxBlockSize, numSamples - done);
        vst3host::ParameterChanges changes;

        // The script gets the length after the cut at the session's end, so it can keep its offset
        // inside the block.
        if (const auto change = session.mixChange ? session.mixChange (block, n) : std::nullopt)
            changes.add (mixId(), change->offset, change->normalised);

        for (auto& channel : main)
            std::fill (channel.begin(), channel.end(), session.input ? session.input (block) : 1.0f);

        // The sidechain's signal, which the plug-in must not hear.
        for (auto& channel : sidechain)
            std::fill (channel.begin(), channel.end(), -0.5f);

        transport.present = session.hasContext ? session.hasContext (block) : true;
        // Only the sent value is changed. The running position stays exact, so an offset or
        // rounding in the script does not add up from block to block.
        transport.quarterNotes = session.positionAsSent ? session.positionAsSent (quarterNotes) : quarterNotes;
        plugin.process (main, &sidechain, n, transport, &changes, session.buffers ? session.buffers (block) : anyhost::BufferUse::inPlaceBuffers());
        gains.insert (gains.end(), main[0].begin(), main[0].begin() + n);

        quarterNotes += n * transport.tempo / (60.0 * session.sampleRate);
        done += n;
    }

    return gains;
}

int countUnusableSamples (const std::vector<float>& samples)
{
    int count = 0;

    // Zero is usable; a subnormal is a nonzero value too small for a float's full precision, below
    // about 1.18e-38.
    for (auto s : samples)
        if (! std::isfinite (s) || std::fpclassify (s) == FP_SUBNORMAL)
            ++count;

    return count;
}

} // namespace vst3test
