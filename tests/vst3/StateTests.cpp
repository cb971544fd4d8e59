// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Fixture.h"
#include "StateContainer.h"
#include "StoredValueCases.h"

#include <random>

namespace vst3test
{
namespace
{
    /** Mix as the processor itself stores it. */
    std::string storedMixAttribute (PluginInstance& plugin)
    {
        // Reads the saved bytes and not the controller, so a test can compare what is stored with
        // what the host is shown.
        const auto stored = parseStoredState (plugin.saveComponentState());

        if (! stored)
            return "<no state>";

        // Skips the four magic bytes and the four-byte length. The string also takes in the binary
        // trailer, which does no harm as the search stops at the first match.
        const std::string text (stored->chunk.begin() + 8, stored->chunk.end());
        const auto at = text.find ("value=\"");
        // The search text is seven characters long, so at + 7 is the first character of the value:
        // value="37.5" gives 37.5. A missing value gives a readable placeholder, which then shows
        // up in the failed comparison.
        return at == std::string::npos ? "<no value>" : text.substr (at + 7, text.find ('"', at + 7) - at - 7);
    }
} // namespace

TEST (State, IsTheProcessorBlobInsideTheVst2CompatibleContainer)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    const auto stored = parseStoredState (plugin->saveComponentState());
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->wrapperVersion, 1u);
    EXPECT_FALSE (stored->bypassed);
    EXPECT_EQ (stored->uniqueId, 0x5476446Cu);
    // The same number spelled as characters: 0x54, 0x76, 0x44 and 0x6C are T, v, D and l.
    EXPECT_EQ (stored->uniqueId, (uint32_t ('T') << 24) | (uint32_t ('v') << 16) | (uint32_t ('D') << 8) | uint32_t ('l'));
    EXPECT_EQ (stored->pluginVersion, 0x10002u);
    EXPECT_EQ (stored->numPrograms, 1u);

    const auto& chunk = stored->chunk;
    // Magic, length and terminator take nine bytes, so the fixed indexes below stay inside the
    // chunk.
    ASSERT_GT (chunk.size(), 9u);
    ASSERT_EQ (std::string (chunk.begin(), chunk.begin() + 4), "VC2!");

    // This length is little-endian, unlike the container's own big-endian fields.
    const auto textLength = static_cast<uint32_t> (chunk[4]) | (static_cast<uint32_t> (chunk[5]) << 8)
                            | (static_cast<uint32_t> (chunk[6]) << 16) | (static_cast<uint32_t> (chunk[7]) << 24);
    // The saved length leaves out the terminating zero, hence the extra 1. The one-argument
    // makeBlob counts that zero in its length field.
    const auto blobSize = 8 + textLength + 1;
    ASSERT_LT (blobSize, chunk.size());
    EXPECT_EQ (chunk[blobSize - 1], 0);

    const std::string xml (chunk.begin() + 8, chunk.begin() + 8 + textLength);
    EXPECT_EQ (xml, stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"100.0\"/>"));

    // The framework's trailer: a zero, the private tree, its length, its marker.
    const std::vector<uint8_t> trailer (chunk.begin() + blobSize, chunk.end());
    // The leading zero and the length take eight bytes each and the marker 15, so anything over 31
    // means the tree is not empty.
    ASSERT_GT (trailer.size(), 8u + 8u + 15u);
    EXPECT_EQ (littleEndian64 (trailer.data()), 0u);
    EXPECT_EQ (std::string (trailer.end() - 15, trailer.end()), "JUCEPrivateData");
    const auto treeSize = littleEndian64 (trailer.data() + trailer.size() - 15 - 8);
    // The length must cover exactly what lies between the zero and the length field; a trailer of
    // 100 bytes would hold a tree of 69.
    EXPECT_EQ (treeSize, trailer.size() - 8 - 8 - 15);
    const std::string tree (trailer.begin() + 8, trailer.begin() + 8 + static_cast<long> (treeSize));
    // The marker has the same text as the tree's name, but it was cut off above, so a match here
    // comes from the tree.
    EXPECT_NE (tree.find ("JUCEPrivateData"), std::string::npos);
    EXPECT_NE (tree.find ("Bypass"), std::string::npos);
}

TEST (State, RoundTripsMixAndBypassIntoANewInstance)
{
    auto source = instanceWithMix (37.5);
    ASSERT_NE (source, nullptr);

    vst3host::ParameterChanges changes;
    // Bypass arrives as automation inside a process call, so the save that follows must pick up a
    // value the controller was not given directly.
    changes.add (vst3test::bypassId(), 0, 1.0);
    std::vector<std::vector<float>> audio (2, std::vector<float> (16, 0.0f));
    source->process (audio, nullptr, 16, {}, &changes);

    const auto saved = source->saveComponentState();
    const auto stored = parseStoredState (saved);
    ASSERT_TRUE (stored.has_value());
    EXPECT_TRUE (stored->bypassed);
    EXPECT_EQ (storedMixAttribute (*source), "37.5");

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    ASSERT_EQ (restored->restoreComponentState (saved), kResultTrue);

    EXPECT_NEAR (mixPercent (*restored), 37.5, 1e-4);
    EXPECT_DOUBLE_EQ (restored->controller->getParamNormalized (vst3test::bypassId()), 1.0);
    // Equal bytes cover everything that is stored, including parts the checks above do not read.
    EXPECT_EQ (restored->saveComponentState(), saved);
}

TEST (State, FreshInstanceRestoresToOneHundred)
{
    auto fresh = createInstance();
    // Starting at 12.3 makes sure that the 100 checked below comes from the restored state.
    auto other = instanceWithMix (12.3);
    ASSERT_NE (fresh, nullptr);
    ASSERT_NE (other, nullptr);

    ASSERT_EQ (other->restoreComponentState (fresh->saveComponentState()), kResultTrue);
    EXPECT_EQ (storedMixAttribute (*other), "100.0");
    EXPECT_NEAR (mixPercent (*other), 100.0, 1e-9);
}

TEST (State, ProcessorBytesWithoutTheTrailerStillRestoreMix)
{
    auto plugin = instanceWithMix (80.0);
    ASSERT_NE (plugin, nullptr);

    // The bare blob says nothing about bypass, which otherwise travels in the container and
    // trailer, so the restore must leave it as it was.
    const auto before = plugin->controller->getParamNormalized (vst3test::bypassId());
    ASSERT_EQ (plugin->restoreComponentState (makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37.5\"/>"))), kResultTrue);

    EXPECT_EQ (storedMixAttribute (*plugin), "37.5");
    EXPECT_NEAR (mixPercent (*plugin), 37.5, 1e-4);
    EXPECT_EQ (plugin->controller->getParamNormalized (vst3test::bypassId()), before);
}

TEST (State, AcceptedVariantsOfTheProcessorBlob)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* mixAfter;
    };

    const auto xml = stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37.5\"/>");
    // The instances start at 62, which is neither 37.5 nor 100, so a blob that was silently
    // ignored would fail the comparison.
    const Case cases[] {
        { "root spelled in other capitals", makeBlob (stateXml ("TOVIDRELLSTATE", "<PARAM id=\"mix\" value=\"37.5\"/>")), "37.5" },
        { "mix without a value returns to the default", makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\"/>")), "100.0" },
        { "length field larger than the data", makeBlob (xml, 100000), "37.5" },
        { "text around a processing instruction",
          makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37.5\"/>text<?note here?>more")), "37.5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = instanceWithMix (62.0);
        ASSERT_NE (plugin, nullptr);
        plugin->restoreComponentState (c.bytes);
        EXPECT_EQ (storedMixAttribute (*plugin), c.mixAfter);
    }
}

TEST (State, AStateThatLeavesMixOutRestoresTheDefaultWhateverTheInstanceHeld)
{
    // What a state leaves out takes its default, so that a project restores the same
    // whatever the instance held before.
    const std::pair<const char*, const char*> cases[] {
        { "no parameters at all", "" },
        { "another parameter only", "<PARAM id=\"depth\" value=\"37.5\"/>" },
        { "an element without an identifier", "<PARAM value=\"37.5\"/>" },
        { "Mix one level too deep", "<GROUP><PARAM id=\"mix\" value=\"37.5\"/></GROUP>" },
    };

    for (const auto& [what, children] : cases)
    {
        SCOPED_TRACE (what);
        auto plugin = instanceWithMix (62.0);
        ASSERT_NE (plugin, nullptr);
        // Leaving Mix out is not an error: the restore must report success and still move the
        // value from 62 to the default.
        ASSERT_EQ (plugin->restoreComponentState (makeBlob (stateXml ("ToviDrellState", children))), kResultTrue);
        EXPECT_NEAR (mixPercent (*plugin), 100.0, 1e-4);

        // The second instance also starts at 62, so it can reach 100 only through the bytes the
        // first one saved.
        auto reopened = instanceWithMix (62.0);
        ASSERT_NE (reopened, nullptr);
        reopened->restoreComponentState (plugin->saveComponentState());
        EXPECT_NEAR (mixPercent (*reopened), 100.0, 1e-4);
    }
}

TEST (State, MalformedProcessorBytesLeaveMixAsItWas)
{
    const auto good = makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37.5\"/>"));

    auto withMagic = [&] (const char* magic)
    {
        // Works on a copy, so the good blob stays intact for the other cases. The magic must have
        // at least four characters.
        auto b = good;
        std::memcpy (b.data(), magic, 4);
        return b;
    };

    auto withLength = [&] (int32_t length)
    {
        auto b = good;
        const auto value = static_cast<uint32_t> (length);
        // Lowest byte first, as the blob stores it: -20 becomes EC FF FF FF.
        const uint8_t field[] { static_cast<uint8_t> (value), static_cast<uint8_t> (value >> 8), static_cast<uint8_t> (value >> 16),
                                static_cast<uint8_t> (value >> 24) };
        std::copy (std::begin (field), std::end (field), b.begin() + 4);
        return b;
    };

    // The length field counts the text without its terminator, as the framework writes it.
    auto asTheFrameworkWritesIt = [] (const std::string& text)
    {
        // The zero byte is still appended, but it now lies just outside the counted text.
        return makeBlob (text, static_cast<int32_t> (text.size()));
    };
    // The reference has no closing semicolon and ends exactly where the counted text does, so its
    // reader must stop there by itself.
    const std::string cutReference = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ToviDrellState><PARAM id=\"mix\" value=\"37.5\"/>&#xa";

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };

    // Most cases change one thing in an otherwise good blob. The truncated one keeps 8 header
    // bytes and 32 of text, which cuts it inside the XML declaration while its length field still
    // gives the full size.
    const Case cases[] {
        { "empty", {} },
        { "eight bytes", std::vector<uint8_t> (good.begin(), good.begin() + 8) },
        { "another magic number", withMagic ("VC1!") },
        { "length field zero", withLength (0) },
        { "length field negative", withLength (-20) },
        { "text that is not XML", makeBlob ("this is not xml at all") },
        { "another root element", makeBlob (stateXml ("SomeoneElsesState", "<PARAM id=\"mix\" value=\"37.5\"/>")) },
        { "truncated XML", std::vector<uint8_t> (good.begin(), good.begin() + 40) },
        { "text ending in a cut-off multi-byte character",
          makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ToviDrellState><PARAM id=\"mix\" value=\"37.5\"/>\xc3") },
        { "a lead byte followed by the terminator", makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <\xc4") },
        { "an attribute given twice", makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37\" value=\"37.6\"/>")) },
        { "a stray continuation byte", makeBlob (stateXml ("ToviDrellState", "<PARAM id=\"mix\" value=\"37.5\"/>\x80")) },
        { "a character reference cut off by the end of the text", asTheFrameworkWritesIt (cutReference) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new instance for each case, so that one case cannot hide or cause the failure of
        // another.
        auto plugin = instanceWithMix (62.0);
        ASSERT_NE (plugin, nullptr);
        // The result is not checked; the rule tested is that both the stored and the shown Mix
        // stay at 62.
        plugin->restoreComponentState (c.bytes);
        EXPECT_EQ (storedMixAttribute (*plugin), "62.0");
        EXPECT_NEAR (mixPercent (*plugin), 62.0, 1e-4);
    }
}

TEST (State, EveryMixAHostCanStoreSurvivesARestoreIntoANewInstance)
{
    // Every 0.1 step, and values between the steps as automation sends them; the
    // parameter holds those on the nearest step.
    std::vector<double> percents;

    // Dividing whole steps gives 1001 values without the rounding error that adding 0.1 again and
    // again would build up.
    for (int step = 0; step <= 1000; ++step)
        percents.push_back (step / 10.0);

    // The fixed seed keeps the 200 in-between values the same from run to run.
    std::mt19937 random (1215);
    std::uniform_real_distribution<double> anywhere (0.0, 100.0);

    for (int i = 0; i < 200; ++i)
        percents.push_back (anywhere (random));

    auto source = preparedInstance();
    ASSERT_NE (source, nullptr);
    const auto mixId = vst3test::mixId();

    // With 1201 values and both bypass states this makes 2402 round trips. The source is shared,
    // while each restore gets a new instance that cannot hold the value already.
    for (bool bypassed : { false, true })
    {
        for (auto percent : percents)
        {
            SCOPED_TRACE (std::to_string (percent) + (bypassed ? " bypassed" : ""));
            vst3host::ParameterChanges changes;
            changes.add (mixId, 0, mixNormalised (percent));
            // Bypass is sent each time, so the shared source does not depend on what an earlier
            // pass left.
            changes.add (vst3test::bypassId(), 0, bypassed ? 1.0 : 0.0);
            std::vector<std::vector<float>> audio (2, std::vector<float> (1, 0.0f));
            // Zero samples are announced, so the call delivers the parameter changes without any
            // audio; the one-sample buffers just provide valid channels.
            source->process (audio, nullptr, 0, {}, &changes);

            const auto saved = source->saveComponentState();
            auto restored = createInstance();
            ASSERT_NE (restored, nullptr);
            ASSERT_EQ (restored->restoreComponentState (saved), kResultTrue);

            // The same bytes carry Mix to the last digit the processor keeps.
            ASSERT_EQ (restored->saveComponentState(), saved);
            // The expected value is the nearest tenth: 37.46 becomes 374.6, rounds to 375 and
            // gives 37.5.
            ASSERT_NEAR (mixPercent (*restored), std::round (percent * 10.0) / 10.0, 1e-4);
            ASSERT_EQ (restored->controller->getParamNormalized (vst3test::bypassId()), bypassed ? 1.0 : 0.0);
        }
    }
}

} // namespace vst3test
