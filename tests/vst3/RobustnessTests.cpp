// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "StateContainer.h"

#include <random>

namespace vst3test
{
namespace
{
    // Feeds the plug-in damaged states, extreme parameter and transport values, odd block sizes
    // and NaN, and checks that its output stays usable. Most checks go through processesCleanly,
    // which fills two channels with noise, lets the plug-in overwrite them in place and hands them
    // to allUsable. The transport does not move by itself, so tests that need time to pass add
    // each block's length to quarterNotes. Within a loop an instance is often kept from one input
    // to the next, so harm done by one input can still show in later blocks.
    bool allUsable (const std::vector<std::vector<float>>& audio)
    {
        for (const auto& channel : audio)
            if (countUnusableSamples (channel) != 0)
                return false;

        return true;
    }

    /** One block of full-scale noise through the plug-in; true when every output sample is usable. */
    bool processesCleanly (PluginInstance& plugin, int numSamples, const Transport& transport,
                           vst3host::ParameterChanges* changes = nullptr)
    {
        // The block length is the seed, so equal lengths get equal noise and a failing round can
        // be repeated.
        std::mt19937 random (static_cast<unsigned> (numSamples));
        // A block of zero samples still gets a buffer of one, while the plug-in is told zero.
        auto audio = noiseBlock (random, 2, std::max (numSamples, 1));
        plugin.process (audio, nullptr, numSamples, transport, changes);
        return allUsable (audio);
    }
} // namespace

TEST (Robustness, MutatedStateBytesNeverHurt)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    const auto container = plugin->saveComponentState();
    const auto blob = makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37.5\"/>"));
    const std::vector<uint8_t>* seeds[] { &container, &blob };

    std::mt19937 random (20261215);
    std::uniform_int_distribution<int> byteValue (0, 255);
    Transport transport;

    // Seed and mutation both follow from the round. As 2 and 5 share no factor, each of the ten
    // pairings gets 600 of the 6000 rounds.
    for (int round = 0; round < 6000; ++round)
    {
        auto bytes = *seeds[round % 2];

        switch (round % 5)
        {
            case 0: // truncated
                // The upper bound is included, so the result ranges from empty to the whole,
                // unchanged seed.
                bytes.resize ((size_t) std::uniform_int_distribution<size_t> (0, bytes.size()) (random));
                break;

            case 1: // a few bytes changed
                for (int k = 0; k < 1 + round % 7; ++k)
                    bytes[std::uniform_int_distribution<size_t> (0, bytes.size() - 1) (random)] = (uint8_t) byteValue (random);
                break;

            case 2: // random bytes of random length
                bytes.resize ((size_t) std::uniform_int_distribution<int> (0, 600) (random));
                for (auto& b : bytes)
                    b = (uint8_t) byteValue (random);
                break;

            case 3: // huge or negative length fields wherever one may sit
            {
                // Stopping at size - 4 keeps the four written bytes inside the vector; a seed
                // under four bytes would wrap the subtraction.
                const auto at = std::uniform_int_distribution<size_t> (0, bytes.size() - 4) (random);
                // Even rounds use the container and so get entries 0 and 2, the largest and the
                // most negative big-endian values. Odd rounds use the blob and get entries 1 and
                // 3: -1, and the most negative value in the blob's little-endian order.
                const uint8_t huge[][4] { { 0x7f, 0xff, 0xff, 0xff }, { 0xff, 0xff, 0xff, 0xff }, { 0x80, 0, 0, 0 }, { 0, 0, 0, 0x80 } };
                std::memcpy (bytes.data() + at, huge[round % 4], 4);
                break;
            }

            default: // the trailer's length and marker damaged
                // In the container these eight bytes, from 23 to 16 before the end, are the
                // trailer's length, and the 15-byte marker behind them stays whole. The blob has
                // no trailer, so there they fall in its XML text. The size check keeps the
                // subtraction from wrapping.
                if (bytes.size() > 24)
                    for (size_t k = bytes.size() - 23; k < bytes.size() - 15; ++k)
                        bytes[k] = (uint8_t) byteValue (random);
                break;
        }

        // The result is ignored, since refusing the bytes is as good as accepting them; what
        // counts is the state left behind.
        plugin->restoreComponentState (bytes);

        const auto mix = plugin->controller->getParamNormalized (vst3test::mixId());
        ASSERT_TRUE (std::isfinite (mix)) << "round " << round;
        ASSERT_TRUE (processesCleanly (*plugin, 64, transport)) << "round " << round;
        // At 120 BPM and 48 kHz a quarter note lasts 24000 samples.
        transport.quarterNotes += 64.0 / 24000.0;
    }
}

TEST (Robustness, ParameterValuesAtAndBeyondTheirLimits)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    const auto mix = vst3test::mixId();
    // The ordinary 0.5 comes last, so it meets an instance that has been through all the extremes.
    const double values[] { 0.0, 1.0, -1.0, 2.0, 1.0e30, -1.0e30, HUGE_VAL, -HUGE_VAL, std::nan (""), 0.5 };
    Transport transport;

    for (auto v : values)
    {
        SCOPED_TRACE (v);
        plugin->controller->setParamNormalized (mix, v);
        vst3host::ParameterChanges changes;
        changes.add (mix, 0, v);
        changes.add (vst3test::bypassId(), 0, v);

        for (int block = 0; block < 8; ++block)
        {
            // The changes go in with the first block; the other seven run on whatever values it
            // left.
            ASSERT_TRUE (processesCleanly (*plugin, 512, transport, block == 0 ? &changes : nullptr));
            transport.quarterNotes += 512.0 / 24000.0;
        }
    }
}

TEST (Robustness, TransportValuesOfEveryKind)
{
    const double nan = std::nan ("");
    const double values[] { 0.0, -1.0, -1.0e9, 1.0e9, 1.0e300, -1.0e300, HUGE_VAL, -HUGE_VAL, nan, 0.999999, 7.99 };

    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    // Eleven tempos, eleven positions and two play states make 242 blocks on one instance.
    for (auto tempo : values)
        for (auto position : values)
            for (bool playing : { true, false })
            {
                Transport t;
                t.tempo = tempo;
                t.quarterNotes = position;
                t.playing = playing;
                ASSERT_TRUE (processesCleanly (*plugin, 512, t)) << tempo << " " << position << " " << playing;
            }

    Transport none;
    none.present = false;
    EXPECT_TRUE (processesCleanly (*plugin, 512, none));
}

TEST (Robustness, BlockSizesAndSampleRates)
{
    const double rates[] { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    const int sizes[] { 0, 1, 2, 7, 64, 127, 512, 1024 };

    for (auto rate : rates)
    {
        SCOPED_TRACE (rate);
        auto plugin = preparedInstance (rate, {}, 1024);
        ASSERT_NE (plugin, nullptr);

        Transport transport;
        auto ducked = false;

        // One round is 1737 samples, so forty make 69480: over 17 quarter notes at 8 kHz, but less
        // than one from 176.4 kHz up.
        for (int round = 0; round < 40; ++round)
            for (auto n : sizes)
            {
                std::vector<std::vector<float>> ones (2, std::vector<float> ((size_t) std::max (n, 1), 1.0f));
                plugin->process (ones, nullptr, n, transport);
                ASSERT_TRUE (allUsable (ones)) << "block of " << n;

                // The input is a constant 1.0, so each output sample is the gain itself. With n at
                // zero the spare sample is not looked at.
                for (int i = 0; i < n; ++i)
                    ducked = ducked || ones[0][(size_t) i] < 0.5f;

                transport.quarterNotes += n * 120.0 / (60.0 * rate);
            }

        // Every rate gets to at least one beat and ducks on it.
        EXPECT_TRUE (ducked);
    }
}

TEST (Robustness, AHostValueThatIsNoNumberLeavesMixAndBypassAsTheyAre)
{
    // Through the controller, as a host sets a parameter, and inside a process call, as it automates one.
    const bool throughProcess[] { false, true };

    for (const auto inProcess : throughProcess)
    {
        SCOPED_TRACE (inProcess ? "in a process call" : "through the controller");
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        setMix (*plugin, 40.0);

        const auto nan = std::nan ("");

        if (inProcess)
        {
            vst3host::ParameterChanges changes;
            // Both values sit at sample 0, so they apply from the start of the block.
            changes.add (vst3test::mixId(), 0, nan);
            changes.add (vst3test::bypassId(), 0, nan);
            ASSERT_TRUE (processesCleanly (*plugin, 64, Transport {}, &changes));
        }
        else
        {
            plugin->controller->setParamNormalized (vst3test::mixId(), nan);
            plugin->controller->setParamNormalized (vst3test::bypassId(), nan);
        }

        EXPECT_NEAR (mixPercent (*plugin), 40.0, 1.0e-4);
        EXPECT_EQ (plugin->controller->getParamNormalized (vst3test::bypassId()), 0.0);

        // What the plug-in saves comes back: no "nan" that its own restore would refuse.
        auto reopened = createInstance();
        ASSERT_NE (reopened, nullptr);
        ASSERT_EQ (reopened->restoreComponentState (plugin->saveComponentState()), kResultOk);
        EXPECT_NEAR (mixPercent (*reopened), 40.0, 1.0e-4);
    }
}

TEST (Robustness, BlocksLongerThanAnnouncedAreRefusedWithSilence)
{
    auto plugin = preparedInstance (48000.0, {}, 256);
    ASSERT_NE (plugin, nullptr);
    // Stopped, so that a processed block rests just below unity: a transport held at one place
    // while playing counts its beat once, and then holds the audio in the duck.
    Transport transport;
    transport.playing = false;

    // The first length is just one sample over the announced 256.
    for (int n : { 257, 512, 8192 })
    {
        SCOPED_TRACE (n);
        std::vector<std::vector<float>> ones (2, std::vector<float> ((size_t) n, 1.0f));
        EXPECT_EQ (plugin->process (ones, nullptr, n, transport), kInvalidArgument);

        // The buffers went in full of ones, so zeros show that they were cleared and not merely
        // left alone.
        for (const auto& channel : ones)
            for (auto s : channel)
                ASSERT_EQ (s, 0.0f);

        // The next block of the announced size is processed as usual.
        std::vector<std::vector<float>> block (2, std::vector<float> (256, 1.0f));
        EXPECT_EQ (plugin->process (block, nullptr, 256, transport), kResultOk);
        EXPECT_GT (block[0][255], 0.0f);
    }
}

} // namespace vst3test
