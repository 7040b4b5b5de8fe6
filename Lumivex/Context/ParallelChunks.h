#pragma once

// Work over consecutive ranges of many items, one range per thread: the host
// builders' loops over records, nodes and triangles. Each range is computed by
// the same code whichever thread runs it, and a caller that combines the
// ranges' results in range order gets the one-thread result.

#include <atomic>
#include <cstddef>
#include <functional>

namespace LumivexCore
{
    // How many ranges `count` items make at `least` items each or more, on at
    // most `threads` threads (0: every CPU the process may use); at least 1.
    size_t ChunksFor(size_t count, size_t least, unsigned threads = 0);

    // Runs body(chunk, first, last) for `chunks` consecutive ranges covering
    // [0, count), chunk 0 on the caller's thread and each other on a thread of
    // its own; returns when all have ended and rethrows the first failure in
    // chunk order.
    void RunChunks(size_t count, size_t chunks, const std::function<void(size_t chunk, size_t first, size_t last)>& body);

    // Takes one of spareThreads when any is left: the caller may then start a
    // thread, and RunBeside gives it back.
    bool TakeSpareThread(std::atomic<int>& spareThreads);
    // Takes up to wanted of them at once and returns how many (0 when none is left).
    int TakeSpareThreads(std::atomic<int>& spareThreads, int wanted);

    // Runs apart() on a thread of its own while here() runs on the caller's,
    // then adds 1 to spareThreads (the thread the caller took from it, free
    // again once apart() ends: the builders' subtrees); returns when both have
    // ended and rethrows here()'s failure, else apart()'s.
    void RunBeside(const std::function<void()>& apart, const std::function<void()>& here,
                   std::atomic<int>& spareThreads);
}
