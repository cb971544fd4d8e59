// SPDX-License-Identifier: AGPL-3.0-or-later
// What every format lets a host do, done on purpose over the worked example (120 BPM from beat 0,
// constant one in, so each output sample is the gain applied): each sounds as the VST3 module
// playing the plain session on the same timeline, with the same Mix changes and restarts. The
// plug-in must neither crash nor touch memory outside the buffers (the sanitizer build runs these).
// What only one format lets a host do is in that format's own table.

#include "EveryFormat.h"
#include "Vst3Fixture.h"

#include <cmath>
#include <functional>

namespace formats
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;

    /** What a host does through a session, block by block. */
    struct Script
    {
        std::function<int (int block)> blockLength = [] (int) { return maxBlock; };
        anyhost::BufferUse buffers;
        bool emptyBlockBeforeEach = false;
        bool transport = true;

        // Before this block the host deactivates the instance, restores the state it saved before
        // block 15, and activates it again; -1 for never.
        int reactivateAt = -1;

        // The position a host sends for a block, from the exact one; empty: the exact one.
        std::function<double (double quarterNotes)> positionAsSent;

        bool mixChanges = true;
    };

    // Mix is set to 60 % in block 10 and to 30 % in block 40, so that a restored state shows.
    double mixFor (int block) { return block == 10 ? 0.6 : block == 40 ? 0.3 : -1.0; }
    constexpr int saveBefore = 15;

    /** The gains of the first numSamples samples through the instance as the script plays it. */
    std::vector<float> play (anyhost::Plugin& plugin, const Script& script, int numSamples)
    {
        const auto mix = plugin.parameterIndex ("Mix");
        std::vector<float> gains;
        anyhost::Channels main (2, std::vector<float> (maxBlock)), none (2, std::vector<float> (1));
        std::vector<uint8_t> saved;
        anyhost::Transport transport = script.transport ? anyhost::Transport() : anyhost::Transport::none();
        double quarterNotes = 0.0;

        for (int block = 0, done = 0; done < numSamples; ++block)
        {
            if (block == saveBefore)
                saved = plugin.saveState();

            if (block == script.reactivateAt)
            {
                plugin.deactivate();
                EXPECT_TRUE (plugin.restoreState (saved));
                EXPECT_TRUE (plugin.activate());
            }

            // A call that only flushes, as hosts make them, tells no transport.
            if (script.emptyBlockBeforeEach)
            {
                anyhost::Block empty;
                empty.transport = anyhost::Transport::none();
                EXPECT_TRUE (plugin.process (none, nullptr, empty));
            }

            anyhost::Block b;
            b.numSamples = std::min (script.blockLength (block), numSamples - done);
            b.buffers = script.buffers;
            transport.quarterNotes = script.positionAsSent ? script.positionAsSent (quarterNotes) : quarterNotes;
            b.transport = transport;
            const anyhost::ParameterPoint change { mix, 0, script.mixChanges ? mixFor (block) : -1.0 };

            if (change.normalised >= 0.0)
            {
                b.changes = &change;
                b.numChanges = 1;
            }

            for (auto& channel : main)
                std::fill (channel.begin(), channel.end(), 1.0f);

            if (! plugin.process (main, nullptr, b))
                return gains;

            gains.insert (gains.end(), main[0].begin(), main[0].begin() + b.numSamples);
            quarterNotes += b.numSamples * 120.0 / (60.0 * rate);
            done += b.numSamples;
        }

        return gains;
    }

    class LibertiesInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();

        std::vector<float> playThrough (const Format& f, const Script& script, int numSamples)
        {
            auto plugin = f.create();

            if (plugin == nullptr || ! plugin->prepare (rate, maxBlock, {}))
                return {};


            return play (*plugin, script, numSamples);
        }
    };
} // namespace

TEST_P (LibertiesInEachFormat, EachSoundsAsTheVst3ModuleOnTheSameTimeline)
{
    Script apart;

    Script inPlace;
    inPlace.buffers.inPlace = true;

    Script emptyBlocks;
    emptyBlocks.emptyBlockBeforeEach = true;

    // Every length from 1 to the maximum, in an order that changes from block to block.
    Script everyLength;
    everyLength.blockLength = [] (int block) { return 1 + (block * 97) % maxBlock; };

    Script noTransport;
    noTransport.transport = false;

    Script reactivated;
    reactivated.reactivateAt = 60;

    Script everythingAtOnce;
    everythingAtOnce.blockLength = everyLength.blockLength;
    everythingAtOnce.buffers.inPlace = true;
    everythingAtOnce.emptyBlockBeforeEach = true;
    everythingAtOnce.reactivateAt = 150;

    const std::pair<const char*, Script> cases[] {
        { "outputs in buffers of the host's own", apart },
        { "outputs on the inputs' buffers (in place)", inPlace },
        { "a block of no samples before every block", emptyBlocks },
        { "blocks of every length up to the maximum", everyLength },
        { "no transport in any block", noTransport },
        { "deactivated, a state restored, activated again", reactivated },
        { "all at once", everythingAtOnce },
    };

    const auto vst3 = everyFormat().front();
    const auto numSamples = static_cast<int> (2 * rate);

    for (const auto& [what, script] : cases)
    {
        SCOPED_TRACE (what);

        // The VST3 module plays the same timeline in place, without the liberty taken.
        Script plain;
        plain.blockLength = script.blockLength;
        plain.buffers = anyhost::BufferUse::inPlaceBuffers();
        plain.transport = script.transport;
        plain.reactivateAt = script.reactivateAt;
        plain.positionAsSent = format.positionOnTheWire;

        EXPECT_TRUE (vst3test::soundsAsTheVst3Module (playThrough (format, script, numSamples), playThrough (vst3, plain, numSamples),
                                                      static_cast<size_t> (numSamples)));
    }
}

// Some hosts round each block's position to their tick grid, down, up or to the nearest tick, so
// that from block to block it runs up to a tick ahead of or behind the samples played: each beat
// still ducks once, within a tick of where the exact position ducks it, in blocks of the maximum
// and of an odd length. The LV2 host sends it as Ardour does, as a bar and a 32-bit barBeat.
TEST_P (LibertiesInEachFormat, APositionRoundedToTicksInEveryBlockDucksOnceOnEachBeat)
{
    constexpr int beats = 50, length = beats * 24000 + 12000; // on to the middle of beat 50
    Script plain;
    plain.mixChanges = false;
    const auto exact = vst3test::duckStarts (playThrough (format, plain, length));
    ASSERT_EQ (exact.size(), (size_t) beats + 1);

    using Rounding = double (*) (double);
    const std::pair<const char*, Rounding> roundings[] { { "down", std::floor }, { "up", std::ceil }, { "to nearest", std::round } };

    for (const auto ticks : { 24.0, 96.0, 384.0, 960.0, 1920.0 })
        for (const auto& [name, rounding] : roundings)
            for (const auto block : { maxBlock, 300 })
            {
                Script script;
                script.mixChanges = false;
                script.positionAsSent = [ticks = ticks, rounding = rounding] (double quarterNotes)
                { return rounding (quarterNotes * ticks) / ticks; };
                script.blockLength = [block = block] (int) { return block; };

                const auto starts = vst3test::duckStarts (playThrough (format, script, length));
                const auto what = std::string ("rounded ") + name + " to 1/" + std::to_string ((int) ticks) + " in blocks of "
                                  + std::to_string (block);
                ASSERT_EQ (starts.size(), exact.size()) << what;

                for (size_t d = 0; d < starts.size(); ++d)
                    EXPECT_LE (std::abs (starts[d] - exact[d]), (int) std::ceil (24000.0 / ticks) + 1) << what << ", beat " << d;
            }
}

INSTANTIATE_TEST_SUITE_P (Formats, LibertiesInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);

} // namespace formats
