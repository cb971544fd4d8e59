// SPDX-License-Identifier: AGPL-3.0-or-later
// The LV2 plug-in reads the same XML as the VST3 module: deeply nested states, restored on a
// host worker's 256 KB stack, are refused there and never end the process.

#include "Lv2Fixture.h"
#include "NestedStates.h"
#include "SmallStack.h"

#include <gtest/gtest.h>

namespace lv2test
{
namespace
{
    /** Mix as saved after restoring, on a host worker's stack, a state whose processor bytes
        are the given XML into an instance at 62 %. */
    double mixAfterRestoringOnASmallStack (const std::string& xml)
    {
        auto instance = createInstance();

        if (instance == nullptr)
            return -1.0;

        setMix (*instance, 62.0);
        const auto saved = instance->saveState();
        const auto turtle = withProcessorBytes (saved, vst3test::makeBlob (xml));

        EXPECT_TRUE (vst3test::runOnSmallStack ([&] { instance->restoreState (turtle); }));
        return savedMixPercent (*instance);
    }
} // namespace

TEST (Lv2NestedState, TheDeepestAcceptedStateRestoresOnASmallStack)
{
    EXPECT_NEAR (mixAfterRestoringOnASmallStack (nested::processorXml (nested::deepestAcceptedLevel, true)), 37.5, 1e-4);
}

TEST (Lv2NestedState, DeeperStatesAreRefusedOnASmallStack)
{
    for (const auto levels : nested::refusedLevels)
    {
        for (const auto closed : { true, false })
        {
            SCOPED_TRACE (std::to_string (levels) + (closed ? " levels, closed" : " levels, never closed"));
            EXPECT_NEAR (mixAfterRestoringOnASmallStack (nested::processorXml (levels, closed)), 62.0, 1e-4);
        }
    }
}

TEST (Lv2NestedState, OrdinaryStatesRestoreOnASmallStackAsBefore)
{
    for (const auto percent : { 0.0, 37.5, 100.0 })
    {
        auto source = createInstance();
        ASSERT_NE (source, nullptr);
        setMix (*source, percent);
        const auto saved = source->saveState();

        auto restored = createInstance();
        ASSERT_NE (restored, nullptr);
        setMix (*restored, 62.0);
        EXPECT_TRUE (vst3test::runOnSmallStack ([&] { restored->restoreState (saved); }));
        EXPECT_NEAR (savedMixPercent (*restored), percent, 1e-4);
    }
}

} // namespace lv2test
