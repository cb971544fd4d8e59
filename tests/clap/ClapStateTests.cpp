// SPDX-License-Identifier: AGPL-3.0-or-later
// The CLAP's state: the processor's own bytes, as the other formats save them, and the same
// refusals of damaged, hostile and deeply nested states, restored on a host worker's small stack.

#include "ClapFixture.h"
#include "Vst3Fixture.h"
#include "NestedStates.h"
#include "SmallStack.h"
#include "StateContainer.h"
#include "StoredValueCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#if TOVIDRELL_WITH_LV2
 #include "Lv2Fixture.h"
#endif

namespace claptest
{
namespace
{
    std::unique_ptr<PluginInstance> instanceWithMix (double percent)
    {
        auto instance = preparedInstance();

        if (instance != nullptr)
            setMix (*instance, percent);

        return instance;
    }

    /** Mix after restoring the bytes, on a host worker's stack, into an instance at 62 %. */
    double mixAfterRestoringOnASmallStack (const std::vector<uint8_t>& bytes)
    {
        auto instance = instanceWithMix (62.0);

        if (instance == nullptr)
            return -1.0;

        EXPECT_TRUE (vst3test::runOnSmallStack ([&]
                                                { instance->loadState (bytes); }));
        return mixPercent (*instance);
    }
} // namespace

TEST (ClapState, TheProcessorsOwnBytesAsTheOtherFormatsSaveThem)
{
    auto instance = instanceWithMix (37.5);
    ASSERT_NE (instance, nullptr);
    const auto bytes = instance->saveState();
    ASSERT_FALSE (bytes.empty());

    // The VST3 module keeps the same bytes in its container, before the framework's trailer.
    const auto vst3 = vst3test::parseStoredState (vst3test::savedStateWithMix (37.5));
    ASSERT_TRUE (vst3.has_value());
    ASSERT_GT (vst3->chunk.size(), bytes.size());
    EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), vst3->chunk.begin()));

#if TOVIDRELL_WITH_LV2
    // The LV2 plug-in saves them as text.
    auto lv2 = lv2test::createInstance();
    ASSERT_NE (lv2, nullptr);
    lv2test::setMix (*lv2, 37.5);
    const auto lv2Bytes = lv2test::fromStateText (lv2test::stateText (lv2->saveState()));
    EXPECT_EQ (std::string (bytes.begin(), bytes.end()), lv2Bytes);
#endif
}

TEST (ClapState, MixComesBackInANewInstanceWhateverItHeld)
{
    for (const auto percent : { 0.0, 0.1, 37.5, 99.9, 100.0 })
    {
        SCOPED_TRACE (percent);
        auto source = instanceWithMix (percent);
        ASSERT_NE (source, nullptr);

        auto restored = instanceWithMix (62.0);
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->loadState (source->saveState()));
        EXPECT_NEAR (mixPercent (*restored), percent, 1e-4);
        EXPECT_EQ (restored->saveState(), source->saveState());
    }

    // What a new instance saves brings the default back.
    auto fresh = createInstance();
    auto reopened = instanceWithMix (62.0);
    ASSERT_NE (fresh, nullptr);
    ASSERT_NE (reopened, nullptr);
    ASSERT_TRUE (reopened->loadState (fresh->saveState()));
    EXPECT_NEAR (mixPercent (*reopened), 100.0, 1e-6);
}

TEST (ClapState, AStoredMixThatIsNoFiniteNumberLeavesMixAsItWas)
{
    for (const auto* stored : storedvalues::refused)
    {
        SCOPED_TRACE (std::string ("value=\"") + stored + "\"");
        auto instance = instanceWithMix (62.0);
        ASSERT_NE (instance, nullptr);
        EXPECT_FALSE (instance->loadState (storedvalues::processorBytesWithMix (stored))) << "a refused state is not restored";
        EXPECT_NEAR (mixPercent (*instance), 62.0, 1e-4);
    }

    for (const auto& c : storedvalues::held)
    {
        SCOPED_TRACE (std::string ("value=\"") + c.stored + "\"");
        auto instance = instanceWithMix (62.0);
        ASSERT_NE (instance, nullptr);
        EXPECT_TRUE (instance->loadState (storedvalues::processorBytesWithMix (c.stored)));
        EXPECT_NEAR (mixPercent (*instance), c.mix, 1e-4);
    }
}

TEST (ClapState, TheHostIsToldWhetherTheStateWasRestored)
{
    // A host told "not restored" warns the user that the project's setting was lost.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool restored;
        double mix;
    };

    const Case cases[] {
        { "the plug-in's own state", storedvalues::processorBytesWithMix ("37.5"), true, 37.5 },
        { "a state that leaves Mix out", vst3test::makeBlob (vst3test::stateXml ("ToviDrellState", "")), true, 100.0 },
        { "another plug-in's state", vst3test::makeBlob (vst3test::stateXml ("SomethingElse", storedvalues::paramWithValue ("37.5"))), false, 62.0 },
        { "a stored Mix that is no number", storedvalues::processorBytesWithMix ("nan"), false, 62.0 },
        { "bytes that are no state", { 1, 2, 3, 4, 5, 6, 7, 8 }, false, 62.0 },
        { "no bytes at all", {}, false, 62.0 },
    };

    for (const auto& c : cases)
    {
        auto instance = instanceWithMix (62.0);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->loadState (c.bytes), c.restored) << c.what;
        EXPECT_NEAR (mixPercent (*instance), c.mix, 1e-4) << c.what;
    }

    // A refusal is about that state alone: the next good one is restored and said to be.
    auto instance = instanceWithMix (62.0);
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (instance->loadState (storedvalues::processorBytesWithMix ("inf")));
    EXPECT_TRUE (instance->loadState (storedvalues::processorBytesWithMix ("25")));
    EXPECT_NEAR (mixPercent (*instance), 25.0, 1e-4);
}

TEST (ClapState, DamagedBytesRestoreExactlyWhatTheVst3ModuleRestores)
{
    // Cut short anywhere, or with noise where the text should be: whatever a damaged state
    // still holds, both formats take the same from it, and otherwise Mix keeps its value.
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

    int refused = 0;

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto instance = instanceWithMix (62.0);
        auto vst3 = vst3test::preparedInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_NE (vst3, nullptr);
        vst3test::setMix (*vst3, 62.0);

        const auto restored = instance->loadState (damaged[i]);
        vst3->restoreComponentState (damaged[i]);
        EXPECT_NEAR (mixPercent (*instance), vst3test::mixPercent (*vst3), 1e-4);
        const auto kept = std::abs (mixPercent (*instance) - 62.0) < 1e-4;
        EXPECT_EQ (restored, ! kept) << "the host is told whether the state was restored";
        refused += kept ? 1 : 0;
    }

    EXPECT_GT (refused, static_cast<int> (good.size()) / 2) << "most cuts hold no usable Mix";
}

TEST (ClapState, DeeplyNestedStatesAreRefusedOnASmallStackAndTheDeepestAcceptedRestores)
{
    EXPECT_NEAR (mixAfterRestoringOnASmallStack (vst3test::makeBlob (nested::processorXml (nested::deepestAcceptedLevel, true))), 37.5, 1e-4);

    for (const auto levels : nested::refusedLevels)
    {
        for (const auto closed : { true, false })
        {
            SCOPED_TRACE (std::to_string (levels) + (closed ? " levels, closed" : " levels, never closed"));
            EXPECT_NEAR (mixAfterRestoringOnASmallStack (vst3test::makeBlob (nested::processorXml (levels, closed))), 62.0, 1e-4);
        }
    }

    for (const auto percent : { 0.0, 37.5, 100.0 })
    {
        auto source = instanceWithMix (percent);
        EXPECT_NEAR (mixAfterRestoringOnASmallStack (source->saveState()), percent, 1e-4);
    }
}

} // namespace claptest
