#pragma once

// A zero-filled block of host memory aligned to a page, for records a
// processor device can read in place (CL_MEM_USE_HOST_PTR): one copy of the
// bytes serves both sides. Its pages come from calloc, so the system supplies
// zeros as they are first touched and an unused tail costs no memory.

#include <cstddef>

namespace LumivexCore
{
    class ZeroedHostBlock
    {
    public:
        static constexpr size_t kAlignment = 4096;

        ZeroedHostBlock() = default;
        // Throws std::bad_alloc when the memory cannot be had.
        explicit ZeroedHostBlock(size_t bytes);
        ~ZeroedHostBlock();
        ZeroedHostBlock(ZeroedHostBlock&& other) noexcept;
        ZeroedHostBlock& operator=(ZeroedHostBlock&& other) noexcept;
        ZeroedHostBlock(const ZeroedHostBlock&) = delete;
        ZeroedHostBlock& operator=(const ZeroedHostBlock&) = delete;

        void* Get() const { return mAligned; }
        size_t Size() const { return mSize; }

    private:
        void* mAllocation = nullptr; // what calloc returned
        void* mAligned = nullptr;    // the first page boundary in it
        size_t mSize = 0;
    };
}
