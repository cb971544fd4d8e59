// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThreadSpy.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

namespace
{
// Kept per thread, so the replaced functions below count calls only on the thread that called
// arm(); other threads pass through them uncounted.
thread_local bool armed = false;
thread_local AudioThreadSpy::Counts counts;

// Runs before the real call and records the size asked for, so a request that then fails is
// counted as well.
void countAllocation (size_t size)
{
    if (armed)
    {
        ++counts.allocations;
        counts.largestAllocation = size > counts.largestAllocation ? size : counts.largestAllocation;
    }
}

// RTLD_NEXT finds the definition that follows this one in the search order. Calling the plain name
// from a spy would enter the spy again without end.
template <typename Fn>
Fn next (const char* name)
{
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}

using LockFn = int (*) (pthread_mutex_t*);
using WaitFn = int (*) (pthread_cond_t*, pthread_mutex_t*);
using TimedWaitFn = int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*);
using SemFn = int (*) (sem_t*);

// Looked up before any test runs, so that the spies never call dlsym while armed.
const LockFn realLock = next<LockFn> ("pthread_mutex_lock");
const LockFn realTryLock = next<LockFn> ("pthread_mutex_trylock");
const WaitFn realWait = next<WaitFn> ("pthread_cond_wait");
const TimedWaitFn realTimedWait = next<TimedWaitFn> ("pthread_cond_timedwait");
const SemFn realSemWait = next<SemFn> ("sem_wait");
} // namespace

extern "C"
{
    // The allocator is reached by glibc's own names rather than through next(), so malloc works
    // even before this file's initialisers have run.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        countAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size)
    {
        countAllocation (n * size);
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size)
    {
        countAllocation (size);
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        // The memalign above does the counting; counting here too would count the request twice.
        return memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        *result = memalign (alignment, size);
        return *result != nullptr ? 0 : 12;
    }

    void free (void* p)
    {
        // Giving memory back counts as heap work too, so an allocation and its release add two.
        // Freeing null does nothing and is left out.
        if (armed && p != nullptr)
            ++counts.allocations;

        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        if (armed)
            ++counts.locks;

        return realLock (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        // A try counts whether or not it gets the mutex.
        if (armed)
            ++counts.locks;

        return realTryLock (m);
    }

    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        if (armed)
            ++counts.waits;

        return realWait (c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
    {
        if (armed)
            ++counts.waits;

        return realTimedWait (c, m, t);
    }

    int sem_wait (sem_t* s)
    {
        // Counted on entry, even if the semaphore is available and the call returns at once.
        if (armed)
            ++counts.waits;

        return realSemWait (s);
    }
}

namespace AudioThreadSpy
{
void arm()
{
    counts = {};
    armed = true;
}

Counts disarm()
{
    // The counts stay in place until the next arm(); the caller gets a copy.
    armed = false;
    return counts;
}
} // namespace AudioThreadSpy
