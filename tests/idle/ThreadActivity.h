// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace idletest
{

/** How often each thread of this process woke from a wait: its voluntary context switches,
    as the kernel counts them, by thread id. */
struct ThreadActivity
{
    struct Thread
    {
        std::string name;
        long long wakeups = 0;
    };

    std::map<int, Thread> threads;

    static ThreadActivity now();

    /** The wake-ups since an earlier look, summed over the threads alive now. */
    long long wakeupsSince (const ThreadActivity& earlier) const;

    /** The most wake-ups of any one thread alive now since an earlier look. */
    long long mostWakeupsOfOneThreadSince (const ThreadActivity& earlier) const;

    /** One line per thread that woke since an earlier look: its name and count. */
    std::string describeSince (const ThreadActivity& earlier) const;

private:
    /** How often the thread woke since this look; a thread that came later counts from zero. */
    long long wakeupsOf (int id, const Thread& later) const;
};

/** The wake-ups per second of this process's threads while the caller sleeps for the window,
    and those of its busiest thread. */
double wakeupsPerSecond (std::chrono::milliseconds window, std::string* breakdown = nullptr, double* busiestThread = nullptr);

/** The threads of this process now. */
int threads();

/** The count of threads once it is the expected one, or after a second of waiting for it. */
int threadsOnceSettledAt (int expected);

/** Expects the process, once what loading set going has settled, to wake at most 20 times a
    second in all, and no thread of it more than 10 times. */
void expectIdle (const char* what);

} // namespace idletest
