// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ThreadActivity.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace idletest
{
namespace
{
    // Measures how often the threads of this process leave a wait, using the kernel's per-thread
    // counters under /proc. now takes a snapshot keyed by thread id; the comparing methods are
    // called on the later snapshot, take the earlier one as argument and get each difference from
    // wakeupsOf. wakeupsPerSecond puts a snapshot on either side of a sleep and divides by the
    // time that passed. A thread that ended in between is left out.
    std::string firstLine (const std::string& path)
    {
        std::ifstream in (path);
        std::string line;
        std::getline (in, line);
        return line;
    }

    // A thread that blocks and is woken again makes a voluntary switch; being preempted
    // while it runs is no wake-up, and depends on how busy the machine is.
    long long wakeups (const std::string& statusPath)
    {
        std::ifstream in (statusPath);
        const std::string field = "voluntary_ctxt_switches:";

        // The name must start the line: nonvoluntary_ctxt_switches contains the same text further
        // in and must not match.
        for (std::string line; std::getline (in, line);)
            if (line.rfind (field, 0) == 0)
                return std::stoll (line.substr (field.size()));

        // Also the answer when the file cannot be opened, as for a thread that ended after it was
        // listed.
        return 0;
    }
} // namespace

ThreadActivity ThreadActivity::now()
{
    ThreadActivity activity;

    if (auto* dir = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (dir))
        {
            // Skips the "." and ".." entries, on which std::stoi would throw.
            if (entry->d_name[0] == '.')
                continue;

            const std::string task = std::string ("/proc/self/task/") + entry->d_name;
            activity.threads[std::stoi (entry->d_name)] = { firstLine (task + "/comm"), wakeups (task + "/status") };
        }

        closedir (dir);
    }

    return activity;
}

long long ThreadActivity::wakeupsSince (const ThreadActivity& earlier) const
{
    long long total = 0;

    for (const auto& [id, thread] : threads)
        total += earlier.wakeupsOf (id, thread);

    return total;
}

long long ThreadActivity::mostWakeupsOfOneThreadSince (const ThreadActivity& earlier) const
{
    long long most = 0;

    for (const auto& [id, thread] : threads)
        most = std::max (most, earlier.wakeupsOf (id, thread));

    return most;
}

std::string ThreadActivity::describeSince (const ThreadActivity& earlier) const
{
    std::ostringstream out;

    for (const auto& [id, thread] : threads)
        if (const auto count = earlier.wakeupsOf (id, thread); count > 0)
            out << "  " << thread.name << " (" << id << "): " << count << "\n";

    return out.str();
}

long long ThreadActivity::wakeupsOf (int id, const Thread& later) const
{
    // This object is the earlier snapshot: a count of 40 here and 55 later gives 15, and a thread
    // not listed here with 7 gives 7.
    const auto before = threads.find (id);
    return later.wakeups - (before != threads.end() ? before->second.wakeups : 0);
}

double wakeupsPerSecond (std::chrono::milliseconds window, std::string* breakdown, double* busiestThread)
{
    const auto before = ThreadActivity::now();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (window);
    const auto after = ThreadActivity::now();
    // Divides by the measured time, since a sleep can overrun its window. The caller's own sleep
    // is part of the count too.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (breakdown != nullptr)
        *breakdown = after.describeSince (before);

    if (busiestThread != nullptr)
        *busiestThread = static_cast<double> (after.mostWakeupsOfOneThreadSince (before)) / elapsed.count();

    return static_cast<double> (after.wakeupsSince (before)) / elapsed.count();
}

namespace
{
    using namespace std::chrono_literals;

    constexpr double wakeupLimitPerSecond = 20.0;
    constexpr double busiestThreadLimitPerSecond = 10.0;
} // namespace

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

} // namespace idletest
