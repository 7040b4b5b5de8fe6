#include "Lumivex/Aggregates/ShareOut.h"

#include "Lumivex/Aggregates/RebuildThreads.h"
#include "Lumivex/Context/ProcessorThreads.h"

#include <algorithm>

namespace LumivexCore
{
    void ShareOut(size_t count, size_t least, const std::function<void(size_t first, size_t last)>& body)
    {
        const size_t shares = std::max<size_t>(1, std::min<size_t>(ProcessorThreads(), count / std::max<size_t>(least, 1)));
        if (shares == 1)
        {
            if (count > 0)
                body(0, count);
            return;
        }
        RebuildThreads threads;
        threads.Run(shares, shares, [&](size_t share) { body(count * share / shares, count * (share + 1) / shares); });
    }
}
