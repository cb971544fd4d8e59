// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace vst3test
{

/** The stack of the worker threads on which hosts often restore projects and presets. */
inline constexpr size_t hostWorkerStackBytes = 256 * 1024;

/** One thread with a small stack that runs the functions it is handed, one at a time, and
    returns when each is done: for callers that hand it thousands a second, where starting
    a thread for each would cost more than the work. */
class SmallStackWorker
{
public:
    explicit SmallStackWorker (size_t stackBytes = hostWorkerStackBytes)
    {
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstacksize (&attributes, stackBytes);
        started = pthread_create (&thread, &attributes, [] (void* self) -> void*
                                  {
                                      static_cast<SmallStackWorker*> (self)->serve();
                                      return nullptr;
                                  },
                                  this)
                  == 0;
        pthread_attr_destroy (&attributes);
    }

    ~SmallStackWorker()
    {
        if (! started)
            return;

        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }

        changed.notify_all();
        pthread_join (thread, nullptr);
    }

    /** Runs the function on the worker's thread; false if the thread could not be started. */
    bool run (const std::function<void()>& function)
    {
        if (! started)
            return false;

        std::unique_lock<std::mutex> guard (lock);
        pending = &function;
        changed.notify_all();
        changed.wait (guard, [this] { return pending == nullptr; });
        return true;
    }

    SmallStackWorker (const SmallStackWorker&) = delete;
    SmallStackWorker& operator= (const SmallStackWorker&) = delete;

private:
    void serve()
    {
        std::unique_lock<std::mutex> guard (lock);

        for (;;)
        {
            changed.wait (guard, [this] { return pending != nullptr || stopping; });

            if (pending == nullptr)
                return;

            guard.unlock();
            (*pending)();
            guard.lock();
            pending = nullptr;
            changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    const std::function<void()>* pending = nullptr;
    bool stopping = false;
    bool started = false;
    pthread_t thread {};
};

/** Runs the function on a new thread with a stack of the given size and waits for it;
    false if no such thread could be started. */
inline bool runOnSmallStack (const std::function<void()>& function, size_t stackBytes = hostWorkerStackBytes)
{
    SmallStackWorker worker (stackBytes);
    return worker.run (function);
}

} // namespace vst3test
