/*
 * Gets page-aligned zeroed memory by asking calloc for one alignment more than needed and rounding
 * the address up inside it.
 */
#include "Lumivex/Context/ZeroedHostBlock.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace LumivexCore
{
    ZeroedHostBlock::ZeroedHostBlock(size_t bytes) : mSize(bytes)
    {
        if (bytes == 0)
            return;
        // The extra 4096 bytes leave room for the rounding, which skips at most 4095.
        mAllocation = std::calloc(bytes + kAlignment, 1);
        if (mAllocation == nullptr)
            throw std::bad_alloc();
        const uintptr_t address = reinterpret_cast<uintptr_t>(mAllocation);
        // Address 5000 becomes 8192, and 8192 stays as it is.
        mAligned = reinterpret_cast<void*>((address + kAlignment - 1) / kAlignment * kAlignment);
    }

    // Frees the pointer calloc returned, as mAligned may lie past it; null is allowed.
    ZeroedHostBlock::~ZeroedHostBlock() { std::free(mAllocation); }

    ZeroedHostBlock::ZeroedHostBlock(ZeroedHostBlock&& other) noexcept
        : mAllocation(std::exchange(other.mAllocation, nullptr)), mAligned(std::exchange(other.mAligned, nullptr)),
          mSize(std::exchange(other.mSize, 0))
    {
    }

    ZeroedHostBlock& ZeroedHostBlock::operator=(ZeroedHostBlock&& other) noexcept
    {
        if (this != &other)
        {
            // The old block goes first, or its only pointer would be overwritten.
            std::free(mAllocation);
            mAllocation = std::exchange(other.mAllocation, nullptr);
            mAligned = std::exchange(other.mAligned, nullptr);
            mSize = std::exchange(other.mSize, 0);
        }
        return *this;
    }
}
