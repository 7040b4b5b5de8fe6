#pragma once

// A loop over many independent items (triangles, index entries) shared out
// over the processor's threads in consecutive ranges: every item is computed
// by the same code whichever thread takes it, so the results are the same
// bits as one thread's.

#include <cstddef>
#include <functional>

namespace LumivexCore
{
    // Per-triangle records: below this many a thread of their own does not pay.
    constexpr size_t kItemsPerShare = 65536;

    // Runs body(first, last) over ranges covering [0, count), each of at least
    // `least` items unless the whole loop is smaller; on the caller's thread
    // alone when one range covers it. Rethrows a range's failure.
    void ShareOut(size_t count, size_t least, const std::function<void(size_t first, size_t last)>& body);
}
