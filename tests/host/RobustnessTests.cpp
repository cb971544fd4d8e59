#include "HostFixture.h"
#include "StateContainer.h"

#include <random>

namespace hosttest
{
namespace
{
    bool allUsable (const std::vector<std::vector<float>>& audio)
    {
        // Processing is done in place, so after a process call these channels hold the plug-in's
        // output.
        for (const auto& channel : audio)
            if (countUnusableSamples (channel) != 0)
                return false;

        return true;
    }

    /** One block of full-scale noise through the plug-in; true when every output sample is usable. */
    bool processesCleanly (PluginInstance& plugin, int numSamples, const Transport& transport,
                           vst3host::ParameterChanges* changes = nullptr)
    {
        // Seeding with the length gives equal lengths equal noise, so a failing call can be
        // repeated by itself.
        std::mt19937 random (static_cast<unsigned> (numSamples));
        // At least one sample is allocated, so a call with no samples still has real channel
        // buffers.
        auto audio = noiseBlock (random, 2, std::max (numSamples, 1));
        plugin.process (audio, nullptr, numSamples, transport, changes);
        return allUsable (audio);
    }

    /** True when the bytes end with the framework's trailer marker but its length field
        claims more bytes than there are. JUCE 8.0.6 reads out of bounds on such input
        before our code is reached, so those cases are counted, not sent. */
    bool endsWithBrokenTrailer (const std::vector<uint8_t>& bytes)
    {
        if (bytes.size() < 23 || std::memcmp (bytes.data() + bytes.size() - 15, "JUCEPrivateData", 15) != 0)
            return false;

        return littleEndian64 (bytes.data() + bytes.size() - 23) > bytes.size() - 31 || bytes.size() < 31;
    }

    /** True when the bytes start like a VST2-compatible container but are cut short, or claim
        a chunk or program count larger than the stream. The VST3 SDK's reader in JUCE 8.0.6
        takes a short read for a whole one and sizes its buffers from those fields before
        reading (up to 4 GB, or a failed allocation inside a noexcept function), so those
        cases are counted, not sent. */
    bool containerClaimsMoreThanItHolds (const std::vector<uint8_t>& bytes)
    {
        const auto startsWith = [&] (size_t offset, const char* tag)
        {
            return bytes.size() >= offset + 4 && std::memcmp (bytes.data() + offset, tag, 4) == 0;
        };

        if (! startsWith (0, "VstW") && ! startsWith (0, "CcnK"))
            return false;

        const size_t at = startsWith (0, "VstW") ? 16 : 0;

        if (bytes.size() < at + 28)
            return true;

        if (! startsWith (at, "CcnK"))
            return false;

        const auto bankVersion = static_cast<int32_t> (bigEndian32 (bytes.data() + at + 12));
        const auto numPrograms = static_cast<int32_t> (bigEndian32 (bytes.data() + at + 24));
        const auto headerEnd = at + 28 + (bankVersion >= 1 ? 128 : 0);

        if (startsWith (at + 8, "FxBk"))
            return bytes.size() < headerEnd || (numPrograms > 0 && static_cast<size_t> (numPrograms) * 56 > bytes.size() - headerEnd);

        if (startsWith (at + 8, "FBCh"))
            return bytes.size() < headerEnd + 4 || bigEndian32 (bytes.data() + headerEnd) > bytes.size() - headerEnd - 4;

        return false;
    }

    bool reachesAFrameworkFault (const std::vector<uint8_t>& stream)
    {
        if (containerClaimsMoreThanItHolds (stream))
            return true;

        if (endsWithBrokenTrailer (stream))
            return true;

        // A container whose chunk size is smaller than the data hands on only that chunk.
        if (stream.size() >= 176 && std::memcmp (stream.data(), "VstW", 4) == 0 && std::memcmp (stream.data() + 16, "CcnK", 4) == 0)
        {
            const auto chunkSize = bigEndian32 (stream.data() + 172);

            if (chunkSize <= stream.size() - 176)
                return endsWithBrokenTrailer ({ stream.begin() + 176, stream.begin() + 176 + chunkSize });
        }

        return false;
    }
}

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
    int sent = 0, notSent = 0;

    for (int round = 0; round < 6000; ++round)
    {
        auto bytes = *seeds[round % 2];

        switch (round % 5)
        {
            case 0: // truncated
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
                const auto at = std::uniform_int_distribution<size_t> (0, bytes.size() - 4) (random);
                const uint8_t huge[][4] { { 0x7f, 0xff, 0xff, 0xff }, { 0xff, 0xff, 0xff, 0xff }, { 0x80, 0, 0, 0 }, { 0, 0, 0, 0x80 } };
                std::memcpy (bytes.data() + at, huge[round % 4], 4);
                break;
            }

            default: // the trailer's length and marker damaged
                if (bytes.size() > 24)
                    for (size_t k = bytes.size() - 23; k < bytes.size() - 15; ++k)
                        bytes[k] = (uint8_t) byteValue (random);
                break;
        }

        if (reachesAFrameworkFault (bytes))
        {
            ++notSent;
            continue;
        }

        plugin->restoreComponentState (bytes);
        ++sent;

        const auto mix = plugin->controller->getParamNormalized (plugin->findParameter ("Mix"));
        ASSERT_TRUE (std::isfinite (mix)) << "round " << round;
        ASSERT_TRUE (processesCleanly (*plugin, 64, transport)) << "round " << round;
        transport.ppqPosition += 64.0 / 24000.0;
    }

    EXPECT_GT (sent, 4500);
    RecordProperty ("FrameworkFaultsNotSent", notSent);
}

TEST (Robustness, ParameterValuesAtAndBeyondTheirLimits)
{
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    const auto mix = plugin->findParameter ("Mix");
    const double values[] { 0.0, 1.0, -1.0, 2.0, 1.0e30, -1.0e30, HUGE_VAL, -HUGE_VAL, std::nan (""), 0.5 };
    Transport transport;

    for (auto v : values)
    {
        SCOPED_TRACE (v);
        plugin->controller->setParamNormalized (mix, v);
        vst3host::ParameterChanges changes;
        changes.add (mix, 0, v);
        changes.add (0x62797073, 0, v);

        for (int block = 0; block < 8; ++block)
        {
            ASSERT_TRUE (processesCleanly (*plugin, 512, transport, block == 0 ? &changes : nullptr));
            transport.ppqPosition += 512.0 / 24000.0;
        }
    }
}

TEST (Robustness, TransportValuesOfEveryKind)
{
    const double nan = std::nan ("");
    // 0.999999 and 7.99 lie just before a beat, so a block can cross into it. At 7.99 and 400 BPM,
    // the fastest tempo used, the beat comes after 72 samples.
    const double values[] { 0.0, -1.0, -1.0e9, 1.0e9, 1.0e300, -1.0e300, HUGE_VAL, -HUGE_VAL, nan, 0.999999, 7.99 };

    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);

    // 242 combinations, one block each, on one instance, so the jumps from one extreme to the next
    // are tested as well.
    for (auto tempo : values)
        for (auto position : values)
            for (bool playing : { true, false })
            {
                Transport t;
                t.tempo = tempo;
                t.ppqPosition = position;
                t.playing = playing;
                ASSERT_TRUE (processesCleanly (*plugin, 512, t)) << tempo << " " << position << " " << playing;
            }

    Transport none;
    none.hasContext = false;
    EXPECT_TRUE (processesCleanly (*plugin, 512, none));
}

TEST (Robustness, BlockSizesAndSampleRates)
{
    const double rates[] { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    // One round adds up to 1737 samples, so the 40 rounds give 69480. At 384 kHz that is about
    // 0.36 of a beat, enough for the duck that starts at position 0.
    const int sizes[] { 0, 1, 2, 7, 64, 127, 512, 1024 };

    for (auto rate : rates)
    {
        SCOPED_TRACE (rate);
        auto plugin = preparedInstance (rate, {}, 1024);
        ASSERT_NE (plugin, nullptr);

        Transport transport;
        auto ducked = false;

        for (int round = 0; round < 40; ++round)
            for (auto n : sizes)
            {
                std::vector<std::vector<float>> ones (2, std::vector<float> ((size_t) std::max (n, 1), 1.0f));
                plugin->process (ones, nullptr, n, transport);
                ASSERT_TRUE (allUsable (ones)) << "block of " << n;

                // The input is one, so a sample below 0.5 is a gain below one half, which occurs
                // only inside a duck.
                for (int i = 0; i < n; ++i)
                    ducked = ducked || ones[0][(size_t) i] < 0.5f;

                // Beats covered by n samples at 120 BPM: 1024 samples at 48 kHz are about 0.043. A
                // block of no samples leaves the position where it is.
                transport.ppqPosition += n * 120.0 / (60.0 * rate);
            }

        // Every rate gets to at least one beat and ducks on it.
        EXPECT_TRUE (ducked);
    }
}

} // namespace hosttest
