// SPDX-License-Identifier: AGPL-3.0-or-later
// The CLAP's state: the processor's own bytes, as the other formats save them, and the answer a
// CLAP host is given when a state is refused. What every format shares is in tests/formats/.

#include "ClapFixture.h"
#include "Vst3Fixture.h"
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

} // namespace claptest
