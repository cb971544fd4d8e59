// SPDX-License-Identifier: AGPL-3.0-or-later
// A plug-in that is only loaded, with no editor open and no audio running, must let the host's
// process sleep: producers keep dozens of them in a session, often on laptops. What every format
// must do so is in tests/formats/IdleInEachFormatTests.cpp; here, what a CLAP host's main loop
// that serves the plug-in's timers and file descriptors meets.

#include "ClapFixture.h"
#include "ThreadActivity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace idletest
{
namespace
{
    using namespace std::chrono_literals;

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

} // namespace idletest
