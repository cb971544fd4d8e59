// SPDX-License-Identifier: AGPL-3.0-or-later
// What every format's host gets back of a saved state: Mix comes back in a new instance; a stored
// Mix that is no finite number in plain notation leaves Mix as it was, and one outside 0 to 100 is
// held to it; nesting deeper than the readers accept is refused on a host worker's small stack.

#include "EveryFormat.h"
#include "NestedStates.h"
#include "SmallStack.h"
#include "StateContainer.h"
#include "StoredValueCases.h"

#include <cmath>
#include <random>

namespace formats
{
namespace
{
    class StateInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();

        /** An instance at 62 % given a state holding these processor bytes, restored on a host
            worker's small stack; null if there is no instance. */
        std::unique_ptr<anyhost::Plugin> restoredOnASmallStack (const std::vector<uint8_t>& processorBytes, bool& answer)
        {
            auto plugin = instanceWithMix (format, 62.0);

            if (plugin != nullptr)
            {
                const auto state = format.stateHolding (*plugin, processorBytes);
                EXPECT_TRUE (vst3test::runOnSmallStack ([&] { answer = plugin->restoreState (state); }));
            }

            return plugin;
        }

        std::unique_ptr<anyhost::Plugin> restoredOnASmallStack (const std::vector<uint8_t>& processorBytes)
        {
            bool answer = false;
            return restoredOnASmallStack (processorBytes, answer);
        }
    };
} // namespace

TEST_P (StateInEachFormat, MixComesBackInANewInstanceWhateverItHeld)
{
    std::mt19937 random (5);
    std::uniform_int_distribution<int> tenths (0, 1000);
    std::vector<double> values { 0.0, 0.1, 25.0, 37.5, 99.9, 100.0 };

    for (int i = 0; i < 20; ++i)
        values.push_back (tenths (random) / 10.0);

    for (const auto percent : values)
    {
        SCOPED_TRACE (percent);
        auto source = instanceWithMix (format, percent);
        ASSERT_NE (source, nullptr);
        const auto saved = source->saveState();
        ASSERT_NEAR (savedMixPercent (format, *source), percent, 1e-4);

        // A Mix other than the saved one, so that the restore shows.
        auto restored = instanceWithMix (format, percent < 50.0 ? 60.0 : 40.0);
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->restoreState (saved));
        EXPECT_NEAR (mixPercent (*restored), percent, 1e-4);
        EXPECT_NEAR (savedMixPercent (format, *restored), percent, 1e-4);
        EXPECT_EQ (restored->saveState(), saved);
    }
}

TEST_P (StateInEachFormat, WhatANewInstanceSavesBringsTheDefaultBack)
{
    auto fresh = format.create();
    ASSERT_NE (fresh, nullptr);
    ASSERT_TRUE (fresh->prepare (48000.0, 512, {}));
    EXPECT_DOUBLE_EQ (savedMixPercent (format, *fresh), 100.0);

    auto reopened = instanceWithMix (format, 62.0);
    ASSERT_NE (reopened, nullptr);
    EXPECT_TRUE (reopened->restoreState (fresh->saveState()));
    EXPECT_NEAR (mixPercent (*reopened), 100.0, 1e-6);
}

TEST_P (StateInEachFormat, AStoredMixThatIsNoFiniteNumberInPlainNotationLeavesMixAsItWas)
{
    for (const auto* stored : storedvalues::refused)
    {
        SCOPED_TRACE (std::string ("value=\"") + stored + "\"");
        bool answer = true;
        auto plugin = restoredOnASmallStack (storedvalues::processorBytesWithMix (stored), answer);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (answer, ! format.saysWhenRefused) << "the host is told what the format lets it be told";
        EXPECT_NEAR (mixPercent (*plugin), 62.0, 1e-4);
        EXPECT_NEAR (savedMixPercent (format, *plugin), 62.0, 1e-4);
    }
}

TEST_P (StateInEachFormat, AStoredMixOutsideItsRangeIsHeldToItAndSavedSo)
{
    for (const auto& c : storedvalues::held)
    {
        SCOPED_TRACE (std::string ("value=\"") + c.stored + "\"");
        bool answer = false;
        auto plugin = restoredOnASmallStack (storedvalues::processorBytesWithMix (c.stored), answer);
        ASSERT_NE (plugin, nullptr);
        EXPECT_TRUE (answer);
        EXPECT_NEAR (mixPercent (*plugin), c.mix, 1e-4);
        EXPECT_NEAR (savedMixPercent (format, *plugin), c.mix, 1e-4);

        // What it saves now brings the same Mix back.
        auto restored = instanceWithMix (format, 62.0);
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->restoreState (plugin->saveState()));
        EXPECT_NEAR (mixPercent (*restored), c.mix, 1e-4);
    }
}

TEST_P (StateInEachFormat, NestingIsAcceptedToItsLimitAndRefusedBeyondItOnASmallStack)
{
    // The limit itself restores: the processor's XML holds Mix at 37.5 below it.
    auto deepest = restoredOnASmallStack (vst3test::makeBlob (nested::processorXml (nested::deepestAcceptedLevel, true)));
    ASSERT_NE (deepest, nullptr);
    EXPECT_NEAR (mixPercent (*deepest), 37.5, 1e-4);

    for (const auto levels : nested::refusedLevels)
    {
        for (const auto closed : { true, false })
        {
            SCOPED_TRACE (std::to_string (levels) + (closed ? " levels, closed" : " levels, never closed"));
            auto plugin = restoredOnASmallStack (vst3test::makeBlob (nested::processorXml (levels, closed)));
            ASSERT_NE (plugin, nullptr);
            EXPECT_NEAR (mixPercent (*plugin), 62.0, 1e-4);
        }
    }
}

TEST_P (StateInEachFormat, OrdinaryStatesRestoreOnASmallStack)
{
    for (const auto percent : { 0.0, 37.5, 100.0 })
    {
        SCOPED_TRACE (percent);
        auto source = instanceWithMix (format, percent);
        ASSERT_NE (source, nullptr);
        const auto saved = source->saveState();

        auto restored = instanceWithMix (format, 62.0);
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (vst3test::runOnSmallStack ([&] { restored->restoreState (saved); }));
        EXPECT_NEAR (mixPercent (*restored), percent, 1e-4);
    }
}

TEST_P (StateInEachFormat, DamagedProcessorBytesRestoreExactlyWhatTheVst3ModuleRestores)
{
    // Cut short anywhere, or with noise where the text should be: whatever a damaged state still
    // holds, every format takes the same from it, and otherwise Mix keeps its value.
    const auto good = storedvalues::processorBytesWithMix ("37.5");
    std::vector<std::vector<uint8_t>> damaged;

    for (size_t length = 0; length < good.size() - 1; ++length)
        damaged.emplace_back (good.begin(), good.begin() + static_cast<long> (length));

    std::mt19937 random (20);

    for (int i = 0; i < 50; ++i)
    {
        auto noisy = good;

        for (size_t at = 8 + random() % 20; at < noisy.size(); at += 1 + random() % 29)
            noisy[at] = static_cast<uint8_t> (random());

        damaged.push_back (noisy);
    }

    const auto vst3Format = everyFormat().front();
    int refused = 0;

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE (i);
        bool answer = false;
        auto plugin = restoredOnASmallStack (damaged[i], answer);
        auto vst3 = instanceWithMix (vst3Format, 62.0);
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (vst3, nullptr);
        vst3->restoreState (damaged[i]);

        EXPECT_NEAR (mixPercent (*plugin), mixPercent (*vst3), 1e-4);
        const auto kept = std::abs (mixPercent (*plugin) - 62.0) < 1e-4;

        if (format.saysWhenRefused)
        {
            EXPECT_EQ (answer, ! kept) << "the host is told whether the state was restored";
        }

        refused += kept ? 1 : 0;
    }

    EXPECT_GT (refused, static_cast<int> (good.size()) / 2) << "most cuts hold no usable Mix";
}

INSTANTIATE_TEST_SUITE_P (Formats, StateInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);

} // namespace formats
