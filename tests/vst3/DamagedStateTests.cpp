// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "StateContainer.h"

// Projects damaged on disk: cut short, or with a size field that no longer fits.

namespace vst3test
{
TEST (DamagedState, AContainerCutShortAnywhereLeavesMixAsItWas)
{
    const auto saved = savedStateWithMix (75.0);
    auto plugin = preparedInstance();
    ASSERT_NE (plugin, nullptr);
    setMix (*plugin, 42.0);

    for (size_t length = 0; length < saved.size(); ++length)
    {
        plugin->restoreComponentState ({ saved.begin(), saved.begin() + static_cast<long> (length) });
        ASSERT_NEAR (mixPercent (*plugin), 42.0, 1e-4) << "cut after " << length << " of " << saved.size() << " bytes";
    }

    plugin->restoreComponentState (saved);
    EXPECT_NEAR (mixPercent (*plugin), 75.0, 1e-4);
}

TEST (DamagedState, APrivateSizeThatDoesNotFitIsTakenAsNoTrailer)
{
    const auto container = savedStateWithMix (37.5);
    const auto stored = parseStoredState (container);
    ASSERT_TRUE (stored.has_value());

    struct Damage
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t dataSize; // the bytes the trailer's length must fit in
    };

    const Damage layouts[] {
        { "inside the container", container, stored->chunk.size() },
        { "as plain bytes", stored->chunk, stored->chunk.size() },
    };

    for (const auto& layout : layouts)
    {
        const auto n = layout.dataSize;
        const uint64_t lengths[] { n - 30, n - 23, n, n + 1, uint64_t (1) << 63, ~uint64_t (0), ~uint64_t (0) - 15 };

        for (auto length : lengths)
        {
            SCOPED_TRACE (std::string (layout.what) + ", length " + std::to_string (length));
            auto bytes = layout.bytes;
            putLittleEndian64 (bytes, bytes.size() - trailerLengthFromEnd, length);

            auto plugin = preparedInstance();
            ASSERT_NE (plugin, nullptr);
            setMix (*plugin, 62.0);
            plugin->restoreComponentState (bytes);
            EXPECT_NEAR (mixPercent (*plugin), 37.5, 1e-4);
        }
    }
}

TEST (DamagedState, APrivateTreeWithImpossibleCountsStillRestoresMix)
{
    const auto stored = parseStoredState (savedStateWithMix (37.5));
    ASSERT_TRUE (stored.has_value());

    // Counts that claim more entries than there are bytes: without a bound the reader loops
    // a billion times, or reserves gigabytes, before the restore can go on.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> tree;
    };

    const Case cases[] {
        { "intact", privateTree ({ 1, 1 }, { 0 }) },
        { "a billion properties", privateTree (billionCount, { 0 }) },
        { "a billion children", privateTree ({ 1, 1 }, billionCount) },
        { "200 properties and 200 children in a few bytes", privateTree ({ 1, 200 }, { 1, 200 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        setMix (*plugin, 62.0);
        plugin->restoreComponentState (withPrivateTree (stored->chunk, c.tree));
        EXPECT_NEAR (mixPercent (*plugin), 37.5, 1e-4);
    }
}

TEST (DamagedState, ANameThatIsNoUtf8InTheTrailerChangesNoNameTheProcessorSaves)
{
    // Read character by character, the damaged name "same\xb5" is "same5". It must never stand
    // in for that name in the processor's state, in the same restore or in a later one in
    // any instance: the plug-in would save text that is no UTF-8, and refuse its own state
    // when the project is opened again.
    struct Case
    {
        const char* what;
        std::string name;
        bool inTheSameState;
    };

    const Case cases[] {
        { "in the same state", "same5", true },
        { "in a state restored before, by another instance", "before5", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto damagedName = c.name;
        damagedName.back() = '\xb5';
        auto tree = privateTree ({ 1, 1 }, { 1, 1 });
        tree.insert (tree.end(), damagedName.begin(), damagedName.end());
        tree.insert (tree.end(), { 0, 0, 0 }); // its end, no properties, no children

        const auto xml = makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37.5\"/><" + c.name + "/>"));
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        setMix (*plugin, 62.0);

        if (c.inTheSameState)
        {
            plugin->restoreComponentState (withTrailer (xml, tree));
        }
        else
        {
            auto other = preparedInstance();
            ASSERT_NE (other, nullptr);
            other->restoreComponentState (withTrailer (makeBlob (stateXml ("ToviDrellState", "")), tree));
            other.reset();
            plugin->restoreComponentState (xml);
        }

        ASSERT_NEAR (mixPercent (*plugin), 37.5, 1e-4);
        const auto saved = plugin->saveComponentState();
        const auto stored = parseStoredState (saved);
        ASSERT_TRUE (stored.has_value());
        const std::string text (stored->chunk.begin(), stored->chunk.end());
        EXPECT_NE (text.find ("<" + c.name + "/>"), std::string::npos);

        auto reopened = preparedInstance();
        ASSERT_NE (reopened, nullptr);
        setMix (*reopened, 62.0);
        reopened->restoreComponentState (saved);
        EXPECT_NEAR (mixPercent (*reopened), 37.5, 1e-4);
    }
}

} // namespace vst3test
