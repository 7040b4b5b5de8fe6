/*
 * Splits a loop over items into interleaved shares, run by the calling thread and by workers kept
 * between calls. Shares chooses how many are worthwhile, and Run starts the helpers, does share 0
 * itself and then waits for the rest.
 */
#include "Lumivex/Aggregates/RebuildThreads.h"

#include <algorithm>

namespace LumivexCore
{
    size_t RebuildThreads::Shares(uint64_t processorThreads, size_t items, uint64_t triangles)
    {
        // For example, 3,500 triangles repay 3 shares, however many threads and items there are.
        const uint64_t repaid = std::max<uint64_t>(1, triangles / kTrianglesPerThread);
        return std::max<size_t>(1, size_t(std::min({processorThreads, uint64_t(items), repaid})));
    }

    void RebuildThreads::Run(size_t shares, size_t items, const std::function<void(size_t item)>& job)
    {
        auto runShare = [&](size_t share) {
            for (size_t item = share; item < items; item += shares)
                job(item);
        };
        if (shares < 2)
        {
            runShare(0);
            return;
        }
        // The list only grows, so a later call with fewer shares leaves the extra workers without
        // a job.
        while (mWorkers.size() < shares - 1)
            mWorkers.push_back(std::make_unique<WorkerThread>());
        // Each guard comes before its job, so that no job outlives this call.
        std::vector<std::unique_ptr<WorkerThread::WaitOnExit>> helpersDone;
        helpersDone.reserve(shares - 1);
        for (size_t h = 0; h + 1 < shares; ++h)
        {
            helpersDone.push_back(std::make_unique<WorkerThread::WaitOnExit>(*mWorkers[h]));
            // The job refers to runShare on this call's stack, which is why every helper must end
            // before Run returns.
            mWorkers[h]->Start([&runShare, h] { runShare(h + 1); });
        }
        runShare(0);
        for (const auto& done : helpersDone)
            done->Wait();
    }
}
