// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cstddef>

/** Counts heap allocations, mutex locks and waits made by the calling thread
    while armed. The test executable replaces the C library's entry points. */
namespace AudioThreadSpy
{
struct Counts
{
    long allocations = 0;
    long locks = 0;
    long waits = 0;
    size_t largestAllocation = 0; // in bytes
};

void arm();
Counts disarm();
} // namespace AudioThreadSpy
