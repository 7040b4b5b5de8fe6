/*
 * Replaces the global operator new and delete so that a successful allocation raises one shared
 * counter and deleting a non-null block lowers it. Plain and aligned requests take separate
 * allocators but end in the same Free, because std::free accepts blocks from both malloc and
 * aligned_alloc. The nothrow forms run the throwing path and turn its exception into null, with
 * the counter not yet touched.
 */
#include "LiveAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Atomic because any thread may allocate; constant-initialised, so allocations during static
    // initialisation already count correctly.
    std::atomic<long> gLive{0};

    void* Allocate(std::size_t size)
    {
        // malloc(0) may return null, which would pass for exhausted memory.
        void* block = std::malloc(size == 0 ? 1 : size);
        if (block == nullptr)
            throw std::bad_alloc();
        ++gLive;
        return block;
    }

    void* AllocateAligned(std::size_t size, std::align_val_t alignment)
    {
        const std::size_t align = static_cast<std::size_t>(alignment);
        // Rounds the size up to a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64
        // = 128.
        void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
        if (block == nullptr)
            throw std::bad_alloc();
        ++gLive;
        return block;
    }

    void Free(void* block)
    {
        // Deleting null is legal and was never counted.
        if (block == nullptr)
            return;
        --gLive;
        std::free(block);
    }
}

namespace TestSupport
{
    long LiveAllocations() { return gLive.load(); }
}

// The array forms call these by default.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return AllocateAligned(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Free(block); }
