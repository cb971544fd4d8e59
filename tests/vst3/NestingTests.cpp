// SPDX-License-Identifier: AGPL-3.0-or-later
// A damaged or hostile project can nest its saved state deeply. Hosts restore projects and presets
// on worker threads with small stacks, so every restore here runs on a 256 KB stack: a state
// nested beyond what the plug-in accepts must be refused there, never end the process.

#include "Vst3Fixture.h"
#include "NestedStates.h"
#include "SmallStack.h"
#include "StateContainer.h"

namespace vst3test
{
namespace
{
    /** Mix after restoring the bytes, on a host worker's stack, into an instance at 62 %. */
    double mixAfterRestoringOnASmallStack (const std::vector<uint8_t>& bytes)
    {
        auto plugin = preparedInstance();

        if (plugin == nullptr)
            return -1.0;

        setMix (*plugin, 62.0);
        EXPECT_TRUE (runOnSmallStack ([&] { plugin->restoreComponentState (bytes); }));
        return mixPercent (*plugin);
    }
} // namespace

TEST (NestedState, DeepTreesInTheFrameworksTrailerLeaveTheProcessorsMixToRestore)
{
    const auto stored = parseStoredState (savedStateWithMix (37.5));
    ASSERT_TRUE (stored.has_value());

    for (const auto levels : nested::refusedLevels)
    {
        SCOPED_TRACE (std::to_string (levels) + " levels of child trees");
        EXPECT_NEAR (mixAfterRestoringOnASmallStack (withPrivateTree (stored->chunk, nested::privateTreeWithChildren (levels))), 37.5, 1e-4);
    }

    for (const auto levels : nested::refusedLevels)
    {
        SCOPED_TRACE (std::to_string (levels) + " levels of arrays in a property");
        EXPECT_NEAR (mixAfterRestoringOnASmallStack (withPrivateTree (stored->chunk, nested::privateTreeWithArrays (levels))), 37.5, 1e-4);
    }
}

} // namespace vst3test
