// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Lv2Fixture.h"
#include "StateContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>

namespace lv2test
{
namespace
{
    // Runs the plug-in once and reads what it then reports for Mix on its atom output. NaN means
    // that nothing was reported, which callers test with std::isnan.
    float reportedMix (PluginInstance& instance)
    {
        std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
        // Zero frames: the run serves only to let the plug-in take pending messages and write its
        // output, so no audio time passes.
        instance.run (silence, nullptr, 0);
        // Starts as NaN because the result of reportedValue is dropped here; a Mix of 0 could not
        // be told from silence if this began at 0.
        float value = std::nanf ("");
        instance.reportedValue (urids().map (lv2test::mixUri()), value);
        return value;
    }
} // namespace

TEST (Lv2State, AHostValueThatIsNoNumberLeavesMixAsItIs)
{
    auto instance = instanceWithMix (40.0);
    ASSERT_NE (instance, nullptr);
    // The NaN takes the same way in as the valid 40 before it, so the check below shows that the
    // earlier value survives.
    setMix (*instance, std::nan (""));

    EXPECT_NEAR (savedMixPercent (*instance), 40.0, 1.0e-4);

    // Whatever the plug-in has reported on its atom output is a number.
    std::vector<std::vector<float>> silence (2, std::vector<float> (1, 0.0f));
    instance->run (silence, nullptr, 0);
    auto reported = 0.0f;

    // Reporting nothing at all is accepted too; only a value that does arrive has to be finite.
    if (instance->reportedValue (urids().map (lv2test::mixUri()), reported))
    {
        EXPECT_TRUE (std::isfinite (reported)) << reported;
    }

    // Infinities are held to the range, as every number beyond it.
    setMix (*instance, HUGE_VAL);
    EXPECT_NEAR (savedMixPercent (*instance), 100.0, 1.0e-4);
}

TEST (Lv2State, AHostsRequestForValuesIsAnsweredWithTheCurrentMix)
{
    // Hosts with generic controls (Qtractor, jalv, Ardour) fill them from the reply to a patch:Get.
    const auto mix = urids().map (lv2test::mixUri());

    // One request and whether a reply is due. A property or subject of 0 stands for one the
    // request does not name.
    struct Case
    {
        const char* what;
        LV2_URID property, subject;
        bool answered;
    };

    const Case cases[] {
        { "every property of the plug-in, no subject named (Ardour's request)", 0, 0, true },
        { "Mix alone", mix, 0, true },
        { "every property, the plug-in named as the subject", 0, urids().map (pluginUri()), true },
        { "a property the plug-in does not have", urids().map ("urn:lv2host:nothing"), 0, false },
        { "another subject", 0, urids().map ("urn:lv2host:another"), false },
    };

    for (const auto& c : cases)
    {
        // A Mix the host set itself: the plug-in does not echo it, so only a reply reports it.
        auto instance = instanceWithMix (37.5);
        ASSERT_NE (instance, nullptr);
        float value = 0.0f;
        // Must come before the request: it proves that no report is waiting, so a value read
        // afterwards can only be the answer.
        ASSERT_FALSE (instance->reportedValue (mix, value)) << c.what;

        // This only places the request; the run inside reportedMix is what gives the plug-in the
        // chance to answer it.
        instance->askForValues (c.property, c.subject);
        const auto reported = reportedMix (*instance);
        EXPECT_EQ (! std::isnan (reported), c.answered) << c.what;

        if (c.answered)
        {
            EXPECT_NEAR (reported, 37.5f, 1.0e-4f) << c.what;
        }
    }
}

TEST (Lv2State, MixAndTheEnableControlComeBackInANewInstance)
{
    // Mix over its whole range comes back in every format (StateInEachFormat); here with the
    // enable control beside it, and reported on the atom output.
    for (const auto percent : { 0.0, 37.5, 99.9, 100.0 })
    {
        for (const auto enabled : { true, false })
        {
            auto source = instanceWithMix (percent);
            ASSERT_NE (source, nullptr);
            source->setEnabled (enabled);
            const auto saved = source->saveState();
            const auto mix = savedMixPercent (*source);
            ASSERT_NEAR (mix, percent, 1.0e-4);

            // A Mix and an enable control other than the saved ones, so that the restore shows.
            auto restored = instanceWithMix (percent < 50.0 ? 60.0 : 40.0);
            ASSERT_NE (restored, nullptr);
            restored->setEnabled (! enabled);
            ASSERT_TRUE (restored->restoreState (saved)) << saved;

            EXPECT_EQ (savedMixPercent (*restored), mix);
            EXPECT_EQ (restored->isEnabled(), enabled);
            EXPECT_EQ (restored->saveState(), saved);

            // The restored value reaches the host on the plug-in's atom output.
            EXPECT_NEAR (reportedMix (*restored), mix, 1.0e-4);
        }
    }
}

// A host saves Mix's port beside the plug-in's state and gives both back on reopening, in either
// order: the session reopens at the Mix it was saved with, and the host's control shows it.
TEST (Lv2State, ASessionReopensAtTheMixItWasSavedWith)
{
    auto source = instanceWithMix (37.5);
    ASSERT_NE (source, nullptr);
    const auto saved = source->saveState();

    for (const auto portAfterState : { false, true })
    {
        SCOPED_TRACE (portAfterState ? "the port given after the state" : "the port given before the state");
        auto reopened = createInstance();
        ASSERT_NE (reopened, nullptr);

        if (! portAfterState)
            reopened->setControl (mixPort(), 37.5f);

        ASSERT_TRUE (reopened->restoreState (saved));

        if (portAfterState)
            reopened->setControl (mixPort(), 37.5f);

        for (int run = 0; run < 4; ++run)
            runSilence (*reopened, 512);

        EXPECT_EQ (savedMixPercent (*reopened), 37.5);
        EXPECT_EQ (reopened->control (mixPort()), 37.5f);
    }
}

// Mix set another way than through the port (a patch:Set here, the editor or a restored state in a
// host) holds while the host's control stays where it was, and the host's next move of it wins.
TEST (Lv2State, MixHoldsUntilTheHostMovesItsControl)
{
    auto instance = instanceWithMix (60.0);
    ASSERT_NE (instance, nullptr);
    setMixByMessage (*instance, 25.0);

    for (int run = 0; run < 4; ++run)
        runSilence (*instance, 512);

    EXPECT_EQ (savedMixPercent (*instance), 25.0);
    EXPECT_EQ (instance->control (mixPort()), 60.0f);

    setMix (*instance, 70.0);
    EXPECT_EQ (savedMixPercent (*instance), 70.0);
}

TEST (Lv2State, TheTestsWriteTheStateTextAsThePluginDoes)
{
    // The fuzz target builds states with toStateText: it must be the plug-in's own form.
    auto instance = instanceWithMix (37.5);
    ASSERT_NE (instance, nullptr);
    const auto text = stateText (instance->saveState());
    const auto bytes = fromStateText (text);
    ASSERT_NE (bytes.find ("<PARAM id=\"mix\" value=\"37.5\"/>"), std::string::npos) << bytes;
    // Decodes the plug-in's text and encodes the bytes again with their own size as the count in
    // front; any difference in alphabet, padding or count would show here.
    EXPECT_EQ (toStateText (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size(), std::to_string (bytes.size())), text);
}

TEST (Lv2State, ANewInstanceSavesTheDefaultMix)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_DOUBLE_EQ (savedMixPercent (*instance), 100.0);
}

TEST (Lv2State, DamagedOrForeignStateLeavesMixAsItWas)
{
    auto reference = instanceWithMix (62.5);
    ASSERT_NE (reference, nullptr);
    const auto good = reference->saveState();
    const auto goodText = stateText (good);
    ASSERT_FALSE (goodText.empty()) << good;
    // The quotes make it a complete Turtle string literal, the form that withStateLiteral puts in
    // place of the stored one.
    const auto goodLiteral = "\"" + goodText + "\"";

    // The count matches the text that follows: 400 characters of 6 bits each are 2400 bits, or 300
    // bytes. So the count gives no reason to reject it, only the content does.
    std::string randomBase64 = "\"300.";
    std::mt19937 random (9);
    const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    for (int i = 0; i < 400; ++i)
        randomBase64 += alphabet[random() % alphabet.size()];

    randomBase64 += "\"";

    struct Case
    {
        const char* what;
        std::string turtle;
    };

    // Each case but the last alters the good state in one place. The halved literal gets its
    // closing quote back and the negative count keeps the real payload, so both remain valid
    // Turtle and the damage lies in the value alone.
    const Case cases[] {
        { "text that is not base64", withStateLiteral (good, "\"not the plug-in's bytes at all\"") },
        { "base64 of random bytes", withStateLiteral (good, randomBase64) },
        { "the bytes cut in half", withStateLiteral (good, goodLiteral.substr (0, goodLiteral.size() / 2) + "\"") },
        { "an empty string", withStateLiteral (good, "\"\"") },
        { "a negative byte count", withStateLiteral (good, "\"-5." + goodLiteral.substr (goodLiteral.find ('.') + 1)) },
        { "the value as a number, not a string", withStateLiteral (good, "42") },
        { "another plug-in's property only", std::regex_replace (good, std::regex ("tovidrell:StateString"), "someone-else:StateString") },
        { "no plug-in state at all", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                     "<urn:lv2host:state> a pset:Preset ; lv2:appliesTo <urn:quillfen:tovidrell> .\n" },
    };

    for (const auto& c : cases)
    {
        auto instance = instanceWithMix (37.5);
        ASSERT_NE (instance, nullptr);
        // The result is not checked, since the test asks only that Mix stays at 37.5, whether or
        // not the restore reports success.
        instance->restoreState (c.turtle);
        EXPECT_DOUBLE_EQ (savedMixPercent (*instance), 37.5) << c.what;

        // And it still processes.
        std::vector<std::vector<float>> audio (2, std::vector<float> (64, 0.5f));
        instance->run (audio, nullptr, 64);
        EXPECT_TRUE (std::isfinite (audio[0][63])) << c.what;
    }
}

TEST (Lv2State, AByteCountBeyondTheTextReadsWhatTheTextHolds)
{
    // The count in front of the processor's bytes is only a hint; the bytes themselves are intact.
    auto reference = instanceWithMix (62.5);
    ASSERT_NE (reference, nullptr);
    const auto good = reference->saveState();
    const auto text = stateText (good);
    ASSERT_NE (text.find ('.'), std::string::npos) << good;
    // Everything after the first '.', which ends the count. Searching for the first matters,
    // because '.' is also a character of the encoding and may occur again in the payload.
    const auto payload = text.substr (text.find ('.') + 1);

    // Three sizes of excess: the first still fits a signed 32-bit integer, the second is 2^32 and
    // just too large for an unsigned one, the third exceeds 64 bits.
    for (const auto* count : { "2000000000", "4294967296", "99999999999999999999999" })
    {
        auto instance = instanceWithMix (37.5);
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->restoreState (withStateLiteral (good, std::string ("\"") + count + "." + payload + "\"")));
        // 62.5 comes from the payload and 37.5 was set before, so this fails both when the state
        // is refused and when the count spoils the reading.
        EXPECT_DOUBLE_EQ (savedMixPercent (*instance), 62.5) << count;
    }
}

TEST (Lv2State, TextThatIsNotTurtleIsRefusedByTheHost)
{
    auto instance = instanceWithMix (37.5);
    ASSERT_NE (instance, nullptr);
    // Unlike the damaged states above, which are well-formed Turtle, this text cannot be parsed,
    // so the restore itself has to return false.
    EXPECT_FALSE (instance->restoreState ("this is { not turtle"));
    EXPECT_DOUBLE_EQ (savedMixPercent (*instance), 37.5);
}

} // namespace lv2test
