/*
 * Splits work over a range of items among short-lived threads and carries exceptions back to the
 * calling thread. ChunksFor picks a chunk count, which RunChunks turns into consecutive ranges.
 * The other functions share an atomic budget of threads: a caller takes one from it before calling
 * RunBeside, which puts one back when the apart work ends.
 */
#include "Lumivex/Context/ParallelChunks.h"

#include "Lumivex/Context/ProcessorThreads.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace LumivexCore
{
    size_t ChunksFor(size_t count, size_t least, unsigned threads)
    {
        const size_t most = threads > 0 ? threads : ProcessorThreads();
        // The division rounds down, so a chunk is not left below `least` items by splitting:
        // 200000 items at 65536 allow 3 chunks, while 1000 give 0, raised to 1.
        return std::max<size_t>(1, std::min(most, count / std::max<size_t>(least, 1)));
    }

    void RunChunks(size_t count, size_t chunks, const std::function<void(size_t chunk, size_t first, size_t last)>& body)
    {
        chunks = std::max<size_t>(chunks, 1);
        // Equals count * c / chunks without forming that product, which could overflow; 10 items
        // in 3 chunks get the bounds 0, 3, 6, 10.
        auto bound = [&](size_t c) { return count / chunks * c + count % chunks * c / chunks; };
        std::vector<std::exception_ptr> failures(chunks);
        auto run = [&](size_t c) {
            try
            {
                body(c, bound(c), bound(c + 1));
            }
            catch (...)
            {
                // An exception leaving a thread would end the process; each chunk has its own
                // entry, so no lock is needed.
                failures[c] = std::current_exception();
            }
        };
        std::vector<std::thread> workers;
        workers.reserve(chunks - 1);
        for (size_t c = 1; c < chunks; ++c)
            workers.emplace_back(run, c);
        run(0);
        for (std::thread& worker : workers)
            worker.join();
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    }

    int TakeSpareThreads(std::atomic<int>& spareThreads, int wanted)
    {
        int spare = spareThreads.load();
        while (spare > 0 && wanted > 0)
        {
            const int taken = std::min(spare, wanted);
            // A failed exchange reloads spare, so the next pass works from the current value.
            if (spareThreads.compare_exchange_weak(spare, spare - taken))
                return taken;
        }
        return 0;
    }

    bool TakeSpareThread(std::atomic<int>& spareThreads) { return TakeSpareThreads(spareThreads, 1) == 1; }

    void RunBeside(const std::function<void()>& apart, const std::function<void()>& here,
                   std::atomic<int>& spareThreads)
    {
        std::exception_ptr failure;
        std::thread worker([&] {
            try
            {
                apart();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            spareThreads.fetch_add(1); // free for other subtrees while the rest finishes
        });
        try
        {
            here();
        }
        catch (...)
        {
            // Joined before rethrowing, since destroying a joinable std::thread terminates the
            // process.
            worker.join();
            throw;
        }
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    }
}
