/*
 * Counts the blocks Bullet holds by giving its allocator two hooks that move one shared atomic
 * counter up and down.
 */
#include "BulletAllocations.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>

namespace
{
    std::atomic<long> gLiveBlocks{0};

    void* CountedAlloc(size_t size)
    {
        ++gLiveBlocks;
        return std::malloc(size);
    }

    void CountedFree(void* block)
    {
        // Freeing null is allowed and matches no allocation, so it must not lower the count.
        if (block == nullptr)
            return;
        --gLiveBlocks;
        std::free(block);
    }

    // Before any test runs, and so before Bullet allocates anything.
    const bool gInstalled = [] {
        btAlignedAllocSetCustom(CountedAlloc, CountedFree);
        return true;
    }();
}

namespace PhysicsTest
{
    long LiveBulletBlocks() { return gInstalled ? gLiveBlocks.load() : 0; }
}
