// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapFixture.h"
#include "Vst3Fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// What CLAP lets a host do in its process calls and around them, each done on
// purpose over the worked example (120 BPM from beat 0, constant one in, so each output sample is
// the gain applied), against the VST3 module playing the same timeline. The plug-in must neither
// crash nor touch memory outside the buffers (the sanitizer build runs these).

namespace claptest
{
namespace
{
    using anyhost::BufferUse;

    constexpr double rate = 48000.0;
    constexpr uint32_t maxBlock = 512;
    constexpr int numSamples = 4 * 24000;

    /** What a host does through a session, block by block; the VST3 module is played the same way. */
    struct Script
    {
        uint32_t minBlock = 1;
        std::function<int (int block)> blockLength = [] (int)
        { return (int) maxBlock; };
        BufferUse buffers;
        bool transport = true;

        // A Mix change (in percent) at a frame of a block: -1 for none.
        std::function<int (int block, int length)> mixChangeAt = [] (int, int)
        { return -1; };
        double mixChangeTo = 40.0;

        // Called between blocks; true stops and starts the CLAP's processing there, and has
        // the VST3 module do the same with setProcessing.
        std::function<bool (int block)> pauseBefore = [] (int)
        { return false; };

        // The position a host sends for a block, from the exact one; empty: the exact one.
        std::function<double (double quarterNotes)> positionAsSent;
    };

    std::vector<float> playClap (const Script& script)
    {
        auto plugin = createInstance();

        if (plugin == nullptr || ! plugin->prepare (rate, maxBlock, {}, script.minBlock))
            return {};

        std::vector<float> gains;
        std::vector<std::vector<float>> main (2, std::vector<float> (maxBlock));
        claphost::InputEvents events;
        events.reserve (4);
        Transport transport;
        transport.present = script.transport;
        double quarterNotes = 0.0;

        for (int block = 0, done = 0; done < numSamples; ++block)
        {
            if (script.pauseBefore (block))
            {
                plugin->stopProcessing();
                plugin->startProcessing();
            }

            const auto n = std::min (script.blockLength (block), numSamples - done);
            events.clear();

            if (const auto at = script.mixChangeAt (block, n); at >= 0)
                events.addParamValue (mixId(), script.mixChangeTo / 100.0, (uint32_t) at);

            for (auto& channel : main)
                std::fill (channel.begin(), channel.end(), 1.0f);

            transport.quarterNotes = script.positionAsSent ? script.positionAsSent (quarterNotes) : quarterNotes;
            plugin->process (main, nullptr, (uint32_t) n, transport, &events, nullptr, script.buffers);
            gains.insert (gains.end(), main[0].begin(), main[0].begin() + n);
            quarterNotes += n * transport.tempo / (60.0 * rate);
            done += n;
        }

        return gains;
    }

    std::vector<float> playVst3 (const Script& script)
    {
        auto plugin = vst3test::preparedInstance (rate, {}, (int) maxBlock);

        if (plugin == nullptr)
            return {};

        vst3test::ScriptedSession session;
        session.blockLength = script.blockLength;
        session.hasContext = [&] (int)
        { return script.transport; };
        session.positionAsSent = [&] (double quarterNotes)
        { return claphost::onBeatGrid (script.positionAsSent ? script.positionAsSent (quarterNotes) : quarterNotes); };
        session.mixChange = [&] (int block, int length) -> std::optional<vst3test::ScriptedSession::MixChange>
        {
            const auto at = script.mixChangeAt (block, length);

            if (at < 0)
                return std::nullopt;

            return vst3test::ScriptedSession::MixChange { at, script.mixChangeTo / 100.0 };
        };
        session.before = [&] (vst3test::PluginInstance& instance, int block)
        {
            if (script.pauseBefore (block))
            {
                instance.processor->setProcessing (false);
                instance.processor->setProcessing (true);
            }
        };

        return vst3test::play (*plugin, numSamples, session);
    }
} // namespace

TEST (ClapHostLiberties, EachSoundsAsTheVst3ModuleOnTheSameTimeline)
{
    struct Case
    {
        const char* what;
        Script script;
    };

    // The host says both channels are constant: every sample equals the first, as here.
    Script constant;
    constant.buffers.inputSilentMask = 3;

    Script constantInPlace;
    constantInPlace.buffers.inPlace = true;
    constantInPlace.buffers.inputSilentMask = 3;

    // Activated for blocks of 32 to 512 frames, then given blocks of every size in between.
    Script everySize;
    everySize.minBlock = 32;
    everySize.blockLength = [] (int block)
    { return 32 + (block * 61) % ((int) maxBlock - 31); };

    Script paused;
    paused.pauseBefore = [] (int block)
    { return block % 7 == 3; };

    Script firstFrame;
    firstFrame.mixChangeAt = [] (int block, int)
    { return block == 40 ? 0 : -1; };

    Script lastFrame;
    lastFrame.mixChangeAt = [] (int block, int length)
    { return block == 60 ? length - 1 : -1; };

    Script bothEnds;
    bothEnds.blockLength = everySize.blockLength;
    bothEnds.minBlock = 32;
    bothEnds.mixChangeAt = [] (int block, int length)
    { return block % 20 == 5 ? 0 : block % 20 == 15 ? length - 1
                                                    : -1; };
    bothEnds.mixChangeTo = 70.0;

    // Some hosts round each block's position to their tick grid (here 1/384 of a beat, the grid MusE
    // 4.1 rounds its LV2 positions down to, and the coarsest, 1/24).
    const auto roundedTo = [] (double ticks, double (*rounding) (double))
    {
        Script script;
        script.positionAsSent = [ticks, rounding] (double quarterNotes)
        { return rounding (quarterNotes * ticks) / ticks; };
        return script;
    };

    const Case cases[] {
        { "positions rounded down to 1/384 of a beat", roundedTo (384.0, std::floor) },
        { "positions rounded up to 1/384 of a beat", roundedTo (384.0, std::ceil) },
        { "positions rounded to the nearest 1/384 of a beat", roundedTo (384.0, std::round) },
        { "positions rounded to the nearest 1/24 of a beat", roundedTo (24.0, std::round) },
        { "the input's channels marked constant", constant },
        { "in place and marked constant", constantInPlace },
        { "a minimum block below the maximum, and blocks of every size between", everySize },
        { "processing stopped and started again while active", paused },
        { "a Mix change at a block's first frame", firstFrame },
        { "a Mix change at a block's last frame", lastFrame },
        { "Mix changes at first and last frames of blocks of every size", bothEnds },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (vst3test::soundsAsTheVst3Module (playClap (c.script), playVst3 (c.script), numSamples)) << c.what;
}

} // namespace claptest
