#pragma once

// The first bytes of a buffer mapped into host memory through a command queue
// for as long as the object lives or until Unmap() queues the unmap. A buffer
// must not stay mapped while a kernel uses it, so a mapping left open on a
// way out (a failure between map and unmap) is unmapped then; a failure of
// that unmap is dropped, as the one already on its way out is the one
// reported.

#include <CL/opencl.hpp>

#include <cstddef>

namespace LumivexCore
{
    class BufferMapping
    {
    public:
        // Maps bytes [0, size) of buffer (flags are CL_MAP_*) and waits for
        // the map; throws cl::Error when it fails.
        BufferMapping(cl::CommandQueue& queue, const cl::Buffer& buffer, cl_map_flags flags, size_t size);
        // Maps bytes [offset, offset + size) likewise; Get() is byte offset's address.
        BufferMapping(cl::CommandQueue& queue, const cl::Buffer& buffer, cl_map_flags flags, size_t offset,
                      size_t size);
        ~BufferMapping();
        BufferMapping(const BufferMapping&) = delete;
        BufferMapping& operator=(const BufferMapping&) = delete;

        // The mapped bytes; null once unmapped.
        void* Get() const { return mPointer; }
        // Queues the unmap (without waiting for it); nothing once unmapped.
        void Unmap();

    private:
        cl::CommandQueue& mQueue;
        cl::Buffer mBuffer;
        void* mPointer;
    };
}
