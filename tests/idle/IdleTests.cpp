// SPDX-License-Identifier: AGPL-3.0-or-later
// A plug-in that is only loaded, with no editor open and no audio running, must let the host's
// process sleep: producers keep dozens of them in a session, often on laptops.

#include "ClapFixture.h"
#include "Vst3Fixture.h"
#include "Lv2Fixture.h"
#include "ThreadActivity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <iostream>
#include <thread>

namespace idletest
{
namespace
{
    using namespace std::chrono_literals;

    constexpr double wakeupLimitPerSecond = 20.0;
    constexpr double busiestThreadLimitPerSecond = 10.0;

    // The framework's threads (its message thread for plug-ins on Linux and its timer thread)
    // carry no name the kernel keeps: they are the threads beside the test's own.
    int threads() { return static_cast<int> (ThreadActivity::now().threads.size()); }

    // A thread on its way out can still be listed for a moment after the framework has
    // stopped it (seen for a millisecond on a loaded machine); a thread left running stays.
    int threadsOnceSettledAt (int expected)
    {
        for (int tries = 0; tries < 1000 && threads() != expected; ++tries)
            std::this_thread::sleep_for (1ms);

        return threads();
    }

    void expectIdle (const char* what)
    {
        ASSERT_GT (threads(), 1) << "the framework's threads are not running";

        std::this_thread::sleep_for (6s); // what loading set going settles first
        std::string breakdown;
        double busiestThread = 0.0;
        const auto rate = wakeupsPerSecond (3s, &breakdown, &busiestThread);
        std::cout << what << ": " << rate << " wake-ups a second\n"
                  << breakdown;
        EXPECT_LE (rate, wakeupLimitPerSecond) << breakdown;

        // Each thread sleeps until it has work: none wakes on a beat of its own, as a timer thread
        // that looked in every 100 ms did (10 a second beside the timers it runs).
        EXPECT_LE (busiestThread, busiestThreadLimitPerSecond) << breakdown;
    }

    template <typename CreateInstance>
    void expectThreadsEndWithLastInstance (CreateInstance&& create)
    {
        const auto before = threads();

        for (int cycle = 0; cycle < 20; ++cycle)
        {
            SCOPED_TRACE (cycle);
            auto first = create();
            auto second = create();
            ASSERT_NE (first, nullptr);
            ASSERT_NE (second, nullptr);
            const auto running = threads();
            ASSERT_GT (running, before);

            first.reset();
            EXPECT_EQ (threads(), running) << "another instance still needs them";

            // Releasing the last one joins the message thread: it must leave its wait at once.
            second.reset();
            EXPECT_EQ (threadsOnceSettledAt (before), before);
        }
    }

    /** A CLAP host's main thread: it makes the instance, then serves the plug-in's timers and
        file descriptors until it is stopped, and ends the instance. */
    class ClapHostMainThread
    {
    public:
        explicit ClapHostMainThread (bool activate)
        {
            std::promise<bool> made;
            auto madeFuture = made.get_future();
            thread = std::thread ([this, activate, &made]
                                  {
                                      auto instance = activate ? claptest::preparedInstance() : claptest::createInstance();
                                      made.set_value (instance != nullptr);

                                      // A GUI loop waits as long as nothing it serves is due; it checks
                                      // for the end of the test only twice a second.
                                      while (instance != nullptr && ! stopping)
                                          instance->runMainLoop (500ms); });
            valid = madeFuture.get();
        }

        ~ClapHostMainThread()
        {
            stopping = true;
            thread.join();
        }

        bool valid = false;

    private:
        std::atomic<bool> stopping { false };
        std::thread thread;
    };
} // namespace

TEST (Vst3Idle, ALoadedInstanceLetsTheHostSleep)
{
    auto plugin = vst3test::createInstance();
    ASSERT_NE (plugin, nullptr);
    expectIdle ("VST3, loaded");
}

TEST (Vst3Idle, AnActivatedInstanceWithNoAudioLetsTheHostSleep)
{
    auto plugin = vst3test::preparedInstance();
    ASSERT_NE (plugin, nullptr);
    expectIdle ("VST3, activated");
}

TEST (Lv2Idle, AnActivatedInstanceLetsTheHostSleep)
{
    auto instance = lv2test::createInstance();
    ASSERT_NE (instance, nullptr);
    expectIdle ("LV2, activated");
}

TEST (ClapIdle, ALoadedInstanceInAHostThatServesTimersAndDescriptorsLetsItSleep)
{
    ClapHostMainThread host (false);
    ASSERT_TRUE (host.valid);
    expectIdle ("CLAP, loaded");
}

TEST (ClapIdle, AnActivatedInstanceLetsTheHostSleep)
{
    ClapHostMainThread host (true);
    ASSERT_TRUE (host.valid);
    expectIdle ("CLAP, activated");
}

TEST (Vst3Idle, TheFrameworksThreadsEndWithTheLastInstance)
{
    expectThreadsEndWithLastInstance ([]
                                      { return vst3test::createInstance(); });
}

TEST (Lv2Idle, TheFrameworksThreadsEndWithTheLastInstance)
{
    expectThreadsEndWithLastInstance ([]
                                      { return lv2test::createInstance(); });
}

TEST (ClapIdle, TheFrameworksThreadsEndWithTheLastInstance)
{
    expectThreadsEndWithLastInstance ([]
                                      { return claptest::createInstance(); });
}

} // namespace idletest
