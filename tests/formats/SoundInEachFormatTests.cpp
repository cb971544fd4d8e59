// SPDX-License-Identifier: AGPL-3.0-or-later
// Every format sounds as the VST3 module does, sample for sample, under the same transport: the
// worked example, blocks of any length at any rate, a stopped or missing transport, a count-in,
// tempo changes, jumps and loops. Mix 0 passes the audio unchanged to the bit, and the sidechain's
// signal changes nothing.

#include "EveryFormat.h"
#include "Vst3Fixture.h"

#include <random>

namespace formats
{
namespace
{
    // Each test body runs once for each format, on instances it creates itself, so nothing carries
    // over between formats. Sound is judged in two ways: as gains compared with a VST3 render of
    // the same transport, or as blocks of noise passed through process() and compared exactly.
    class SoundInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();

        // Null when the instance can't be created or refuses to prepare, so callers assert on the
        // result before using it.
        std::unique_ptr<anyhost::Plugin> prepared (double sampleRate = 48000.0, int maxBlockSize = 512)
        {
            auto plugin = format.create();
            // The move must be spelled out: a conditional expression is not moved from implicitly,
            // and a unique_ptr can't be copied.
            return plugin != nullptr && plugin->prepare (sampleRate, maxBlockSize, {}) ? std::move (plugin) : nullptr;
        }
    };

    anyhost::Transport playing (double tempo, double quarterNotes) { return anyhost::Transport::playingAt (tempo, quarterNotes); }

    anyhost::Transport stopped (double quarterNotes)
    {
        // Tempo and position are still given and only the playing flag is cleared, which keeps
        // this case distinct from Transport::none().
        auto t = playing (120.0, quarterNotes);
        t.playing = false;
        return t;
    }

    /** Blocks of 512 along the worked example's timeline, each handed to the callback with its transport. */
    template <typename EachBlock>
    void alongTheWorkedExample (int blocks, EachBlock&& eachBlock)
    {
        anyhost::Timeline timeline ({ { 0, playing (120.0, 0.0) } }, 48000.0);

        for (int block = 0; block < blocks; ++block)
        {
            anyhost::Block b;
            b.numSamples = 512;
            // The timeline is moved to the block's first sample before its transport is read, and
            // endBlock() follows only once the callback has used it. Block 3, for example, begins
            // at sample 1536.
            timeline.beginBlock (block * 512);
            b.transport = timeline.transport();
            eachBlock (block, b);
            timeline.endBlock (512);
        }
    }
} // namespace

TEST_P (SoundInEachFormat, SoundsAsTheVst3ModuleUnderTheSameTransport)
{
    struct Case
    {
        const char* what;
        std::vector<anyhost::TransportChange> changes;
        // Cases that name only their changes run at 48 kHz in blocks of 512.
        double sampleRate = 48000.0;
        int blockSize = 512;
    };

    // Changes are placed by sample. In blocks of 512, the one at 10240 falls on the start of block
    // 20, while the loop's at 48000 falls inside block 93, which begins at 47616.
    const Case cases[] {
        { "the worked example: playing from 0 at 120 BPM", { { 0, playing (120.0, 0.0) } } },
        { "blocks of one sample", { { 0, playing (120.0, 0.0) } }, 48000.0, 1 },
        { "blocks of 37 at 44.1 kHz", { { 0, playing (133.0, 4.5) } }, 44100.0, 37 },
        { "blocks of 4099 at 96 kHz", { { 0, playing (90.0, 0.25) } }, 96000.0, 4099 },
        { "three-four's tempo at 44.1 kHz in blocks of 256", { { 0, playing (133.0, 4.5) } }, 44100.0, 256 },
        { "transport stopped", { { 0, stopped (1.0) } } },
        { "no transport at all", { { 0, anyhost::Transport::none() } } },
        { "a count-in from half a beat before 0", { { 0, playing (120.0, -0.5) } } },
        { "tempo changes and jumps between blocks",
          { { 0, playing (120.0, 0.0) }, { 10240, playing (90.0, 0.75) }, { 20480, playing (175.0, 7.25) }, { 30720, playing (60.0, 2.0) } } },
        { "a loop from beat 4 back to beat 1", { { 0, playing (120.0, 0.0) }, { 48000, playing (120.0, 1.0) }, { 96000, playing (120.0, 1.0) } } },
        { "stop, a missing transport, then start elsewhere at another tempo",
          { { 0, playing (120.0, 0.0) }, { 12288, stopped (1.0) }, { 18432, anyhost::Transport::none() }, { 24576, playing (140.0, 3.5) } } },
    };

    // A count of samples, not a time: 3 s at 48 kHz but 1.5 s at 96 kHz. It has to reach past the
    // last change, at 96000.
    constexpr int numSamples = 3 * 48000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new instance for each case, so no position or gain is left over from the case before.
        auto plugin = prepared (c.sampleRate, c.blockSize);
        ASSERT_NE (plugin, nullptr);

        const auto gains = renderGains (*plugin, { c.changes, c.sampleRate }, numSamples, c.blockSize);
        // The reference is rendered with this format's own positionOnTheWire, so it is made anew
        // for each format as well as each case.
        const auto fromVst3 = vst3test::renderAlong ({ c.changes, c.sampleRate }, numSamples, c.sampleRate, c.blockSize, 2,
                                                     format.positionOnTheWire);
        EXPECT_TRUE (vst3test::soundsAsTheVst3Module (gains, fromVst3, numSamples));
    }
}

TEST_P (SoundInEachFormat, DucksOnEveryBeatOfTheWorkedExample)
{
    auto plugin = prepared();
    ASSERT_NE (plugin, nullptr);
    const auto gains = renderGains (*plugin, { { { 0, playing (120.0, 0.0) } }, 48000.0 }, 4 * 24000, 512);
    // Checked first because the loop below indexes up to 95999, the last sample rendered.
    ASSERT_EQ (gains.size(), 4u * 24000u);

    for (int beat = 0; beat < 4; ++beat)
    {
        // A beat at 120 BPM lasts 24000 samples at 48 kHz. The gain must be exactly zero 1000
        // samples (about 21 ms) into it, and almost fully back on its last sample.
        EXPECT_EQ (gains[(size_t) (beat * 24000 + 1000)], 0.0f) << "beat " << beat;
        EXPECT_GT (gains[(size_t) (beat * 24000 + 23999)], 0.99f) << "beat " << beat;
    }
}

TEST_P (SoundInEachFormat, MixZeroPassesAudioUnchangedToTheBit)
{
    auto plugin = prepared();
    ASSERT_NE (plugin, nullptr);
    setMix (*plugin, 0.0);

    std::mt19937 random (11);
    // 100 blocks are 51200 samples, so the run takes in the beats at 0, 24000 and 48000. A failed
    // ASSERT leaves only the lambda, and the remaining blocks still run.
    alongTheWorkedExample (100, [&] (int block, const anyhost::Block& b)
                           {
                               auto audio = vst3test::noiseBlock (random, 2, 512);
                               // process() works in place, so the input is copied beforehand.
                               const auto original = audio;
                               ASSERT_TRUE (plugin->process (audio, nullptr, b));
                               ASSERT_EQ (audio, original) << "block " << block; });
}

TEST_P (SoundInEachFormat, TheSidechainSignalChangesNothing)
{
    anyhost::Layout withSidechain;
    withSidechain.sidechainActive = true;
    auto quiet = format.create();
    auto loud = format.create();
    ASSERT_NE (quiet, nullptr);
    ASSERT_NE (loud, nullptr);
    // Both instances have the sidechain active, so only the signal on it differs between them.
    ASSERT_TRUE (quiet->prepare (48000.0, 512, withSidechain));
    ASSERT_TRUE (loud->prepare (48000.0, 512, withSidechain));

    std::mt19937 random (7);
    // 50 blocks are 25600 samples, enough to pass the second beat at 24000.
    alongTheWorkedExample (50, [&] (int block, const anyhost::Block& b)
                           {
                               auto music = vst3test::noiseBlock (random, 2, 512);
                               auto musicCopy = music;
                               anyhost::Channels silentSide (2, std::vector<float> (512, 0.0f));
                               auto loudSide = vst3test::noiseBlock (random, 2, 512);

                               ASSERT_TRUE (quiet->process (music, &silentSide, b));
                               ASSERT_TRUE (loud->process (musicCopy, &loudSide, b));
                               ASSERT_EQ (music, musicCopy) << "block " << block; });
}

INSTANTIATE_TEST_SUITE_P (Formats, SoundInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);

} // namespace formats
