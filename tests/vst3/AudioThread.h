// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A host's audio thread beside an editor test, on any platform.

#include <atomic>
#include <functional>
#include <thread>

namespace windowcheck
{

/** A host's audio thread: one block about every 10.7 ms (512 frames at 48 kHz) until it stops. */
class AudioThread
{
public:
    explicit AudioThread (std::function<void()> processBlock);
    ~AudioThread() { stop(); }

    void stop();
    long blocks() const { return count.load(); }

private:
    std::atomic<bool> running { true };
    std::atomic<long> count { 0 };
    std::thread thread;
};

} // namespace windowcheck
