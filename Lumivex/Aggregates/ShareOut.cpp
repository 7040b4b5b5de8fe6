/*
 * Passes the loop on to RunChunks, dropping the first argument of its callback, and does nothing
 * for zero items.
 */
#include "Lumivex/Aggregates/ShareOut.h"

#include "Lumivex/Context/ParallelChunks.h"

namespace LumivexCore
{
    void ShareOut(size_t count, size_t least, const std::function<void(size_t first, size_t last)>& body)
    {
        if (count == 0)
            return;
        RunChunks(count, ChunksFor(count, least), [&](size_t, size_t first, size_t last) { body(first, last); });
    }
}
