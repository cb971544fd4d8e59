// SPDX-License-Identifier: AGPL-3.0-or-later
// An instance with no editor open and no audio running lets the host's process sleep, loaded and
// activated, in every format; and the framework's threads end with the last instance, so that a
// host that removes the plug-in keeps none of them.

#include "EveryFormat.h"
#include "ThreadActivity.h"

#include <algorithm>

namespace formats
{
namespace
{
    class IdleInEachFormat : public ::testing::TestWithParam<Format>
    {
    protected:
        const Format& format = GetParam();

        /** A new instance as a host holds it: loaded, or activated too. */
        std::unique_ptr<anyhost::Plugin> instance (bool activated)
        {
            auto plugin = format.create();

            if (plugin != nullptr && activated && ! plugin->prepare (48000.0, 512, {}))
                return nullptr;

            return plugin;
        }
    };

    class IdleWhenLoaded : public IdleInEachFormat
    {
    };

    /** The formats that have an instance before it is activated (LV2 instantiates at a rate). */
    std::vector<Format> formatsThatLoadBeforeActivating()
    {
        auto formats = everyFormat();
        formats.erase (std::remove_if (formats.begin(), formats.end(), [] (const Format& f) { return f.instantiatesWhenPrepared; }),
                       formats.end());
        return formats;
    }
} // namespace

TEST_P (IdleWhenLoaded, ALoadedInstanceLetsTheHostSleep)
{
    auto plugin = instance (false);
    ASSERT_NE (plugin, nullptr);
    idletest::expectIdle ((format.name + ", loaded").c_str());
}

TEST_P (IdleInEachFormat, AnActivatedInstanceWithNoAudioLetsTheHostSleep)
{
    auto plugin = instance (true);
    ASSERT_NE (plugin, nullptr);
    idletest::expectIdle ((format.name + ", activated").c_str());
}

TEST_P (IdleInEachFormat, TheFrameworksThreadsEndWithTheLastInstance)
{
    // Loaded and activated, where the format has both.
    for (const auto activated : { false, true })
    {
        if (! activated && format.instantiatesWhenPrepared)
            continue;

        SCOPED_TRACE (activated ? "activated" : "loaded");
        const auto before = idletest::threads();

        for (int cycle = 0; cycle < 20; ++cycle)
        {
            SCOPED_TRACE (cycle);
            auto first = instance (activated);
            auto second = instance (activated);
            ASSERT_NE (first, nullptr);
            ASSERT_NE (second, nullptr);
            const auto running = idletest::threads();
            ASSERT_GT (running, before);

            first.reset();
            EXPECT_EQ (idletest::threads(), running) << "another instance still needs them";

            // Releasing the last one joins the message thread: it must leave its wait at once.
            second.reset();
            EXPECT_EQ (idletest::threadsOnceSettledAt (before), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, IdleInEachFormat, ::testing::ValuesIn (everyFormat()), nameOf);
INSTANTIATE_TEST_SUITE_P (Formats, IdleWhenLoaded, ::testing::ValuesIn (formatsThatLoadBeforeActivating()), nameOf);

} // namespace formats
