#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace hosttest
{

/** The stack of the worker threads on which hosts often restore projects and presets. */
inline constexpr size_t hostWorkerStackBytes = 256 * 1024;

/** Runs the function on a new thread with a stack of the given size and waits for it;
    false if no such thread could be started. */
inline bool runOnSmallStack (std::function<void()> function, size_t stackBytes = hostWorkerStackBytes)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stackBytes);

    auto owned = std::make_unique<std::function<void()>> (std::move (function));
    pthread_t thread;
    const auto started = pthread_create (&thread, &attributes, [] (void* f) -> void*
                                         {
                                             (*static_cast<std::function<void()>*> (f))();
                                             return nullptr;
                                         },
                                         owned.get())
                         == 0;

    if (started)
        pthread_join (thread, nullptr);

    pthread_attr_destroy (&attributes);
    return started;
}

} // namespace hosttest
