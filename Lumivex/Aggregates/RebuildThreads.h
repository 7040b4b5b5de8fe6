#pragma once

// The threads that share the rebuilds of a refresh of the two-level
// aggregate (and a ray query's conversions of its rays and hits): the caller
// takes one share and a helper thread each of the others. The helpers are
// started when first needed and kept until the object is destroyed
// (WorkerThread.h says why they wait for jobs). Knows nothing of the device
// or of trees.

#include "Lumivex/Aggregates/WorkerThread.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace LumivexCore
{
    class RebuildThreads
    {
    public:
        // A share's least number of triangles: below it, waking a thread
        // costs more than it saves.
        static constexpr uint64_t kTrianglesPerThread = 1000;

        // The shares of `items` rebuilds over `triangles` triangles in all: as
        // many as there are processor threads, the items allow and the
        // triangles repay, and at least one.
        static size_t Shares(uint64_t processorThreads, size_t items, uint64_t triangles);

        // Runs job(i) once for every item i < items, in `shares` shares: share
        // s takes items s, s + shares, ... in that order, share 0 on the
        // caller. Jobs of different shares run at once, so each must write
        // only what is its item's own. Returns when every share has ended,
        // also when one fails; rethrows the caller's failure, else the first
        // helper's.
        void Run(size_t shares, size_t items, const std::function<void(size_t item)>& job);

    private:
        std::vector<std::unique_ptr<WorkerThread>> mWorkers;
    };
}
