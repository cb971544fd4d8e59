// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThreadSpy.h"
#include "Vst3Fixture.h"
#include "StateContainer.h"

// Restoring a damaged project must not let a size field decide how much memory the
// plug-in asks for: whatever the stream claims, the heap stays in proportion to it.

namespace vst3test
{
namespace
{
    // Takes the bytes by value: the caller's container stays intact, and calls can be nested to
    // damage several fields of one copy.
    std::vector<uint8_t> withField (std::vector<uint8_t> bytes, size_t at, uint32_t value)
    {
        putBigEndian32 (bytes, at, value);
        return bytes;
    }

    std::vector<uint8_t> withTag (std::vector<uint8_t> bytes, size_t at, const char* tag)
    {
        std::memcpy (bytes.data() + at, tag, 4);
        return bytes;
    }

    /** A bank of programs whose first program starts where the chunk would. */
    std::vector<uint8_t> bankWithProgram (const std::vector<uint8_t>& saved, const char* programTag,
                                          uint32_t numParams, uint32_t programChunkSize)
    {
        // The program header is written over the saved bytes without changing their length. Its
        // size field counts what follows that field, hence the 8 taken off for the tag and the
        // size itself. Header bytes not written here keep what the saved state held.
        auto bytes = withField (withTag (saved, ContainerOffset::bankMagic, "FxBk"), ContainerOffset::numPrograms, 1);
        const auto at = ContainerOffset::chunk - 4; // a bank has no chunk size field
        std::memcpy (bytes.data() + at, "CcnK", 4);
        putBigEndian32 (bytes, at + 4, static_cast<uint32_t> (bytes.size() - at - 8));
        std::memcpy (bytes.data() + at + 8, programTag, 4);
        putBigEndian32 (bytes, at + 12, 1);
        putBigEndian32 (bytes, at + 24, numParams);
        putBigEndian32 (bytes, at + 56, programChunkSize);
        return bytes;
    }
} // namespace

TEST (StateAllocation, SizeFieldsThatClaimMoreThanTheStreamAreRefusedBeforeAllocating)
{
    const auto saved = savedStateWithMix (75.0);
    // bankWithProgram writes up to 56 bytes past the chunk offset, so a shorter state would be
    // overrun.
    ASSERT_GT (saved.size(), ContainerOffset::chunk + 64);
    const auto chunkBytes = static_cast<uint32_t> (saved.size() - ContainerOffset::chunk);
    const std::vector<uint8_t> chunk (saved.begin() + ContainerOffset::chunk, saved.end());

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // The instance holds 42 before the restore and the saved state holds 75, so 42 means
        // refused and left untouched, 75 means restored.
        double mixAfter;
    };

    // The claims run from one byte too many, the smallest excess, up to 0xFFFFFFF0, which is -16
    // when read as a signed 32-bit number. The last case damages only the private tree inside the
    // chunk, so Mix must still come back as 75.
    const Case cases[] {
        { "intact container", saved, 75.0 },
        { "chunk size 0xFFFFFFF0", withField (saved, ContainerOffset::chunkSize, 0xFFFFFFF0u), 42.0 },
        { "chunk size 2^31 - 1", withField (saved, ContainerOffset::chunkSize, 0x7FFFFFFFu), 42.0 },
        { "chunk size one byte too many", withField (saved, ContainerOffset::chunkSize, chunkBytes + 1), 42.0 },
        { "bank size 2^31 - 1", withField (saved, ContainerOffset::bankSize, 0x7FFFFFFFu), 42.0 },
        { "bank size negative", withField (saved, ContainerOffset::bankSize, 0xFFFFFFF0u), 42.0 },
        { "bank of 2^31 - 1 programs",
          withField (withTag (saved, ContainerOffset::bankMagic, "FxBk"), ContainerOffset::numPrograms, 0x7FFFFFFFu), 42.0 },
        { "bank of 2^31 - 1 programs cut inside its reserved bytes",
          withField (withField (withTag ({ saved.begin(), saved.begin() + 48 }, ContainerOffset::bankMagic, "FxBk"),
                                ContainerOffset::numPrograms, 0x7FFFFFFFu),
                     ContainerOffset::bankSize, 24),
          42.0 },
        { "program of 2^31 - 1 parameters", bankWithProgram (saved, "FxCk", 0x7FFFFFFFu, 0), 42.0 },
        { "program chunk of 0xFFFFFFF0 bytes", bankWithProgram (saved, "FPCh", 0, 0xFFFFFFF0u), 42.0 },
        { "private tree of a billion children", withPrivateTree (chunk, privateTree ({ 1, 1 }, billionCount)), 75.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new instance for each case, so that no earlier restore can affect the Mix checked
        // below.
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        setMix (*plugin, 42.0);

        // Armed around the restore alone: creating the instance and setting Mix allocate on their
        // own account.
        AudioThreadSpy::arm();
        plugin->restoreComponentState (c.bytes);
        const auto counts = AudioThreadSpy::disarm();

        // The limit grows with the stream, not with its claims: the 48-byte container allows 16 *
        // 48 + 65536 = 66304 bytes, far below a request sized by a count of 2^31 - 1.
        EXPECT_LE (counts.largestAllocation, 16 * c.bytes.size() + 65536);
        EXPECT_NEAR (mixPercent (*plugin), c.mixAfter, 1e-4);
    }
}

} // namespace vst3test
