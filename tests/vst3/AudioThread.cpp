// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThread.h"

#include <chrono>

namespace windowcheck
{

AudioThread::AudioThread (std::function<void()> processBlock)
    : thread ([this, block = std::move (processBlock)]
              {
                  while (running.load())
                  {
                      block();
                      ++count;
                      std::this_thread::sleep_for (std::chrono::microseconds (10667));
                  } })
{
}

void AudioThread::stop()
{
    // The flag must be cleared before the join, or the loop would never end.
    running = false;

    // After an explicit stop the destructor calls this again and finds nothing left to join.
    if (thread.joinable())
        thread.join();
}

} // namespace windowcheck
