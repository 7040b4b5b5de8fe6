/*
 * Maps a buffer with a blocking call on construction and queues one unmap, from Unmap() or else
 * the destructor; the queue is held by reference and must outlive the object.
 */
#include "Lumivex/Context/BufferMapping.h"

#include <utility>

namespace LumivexCore
{
    BufferMapping::BufferMapping(cl::CommandQueue& queue, const cl::Buffer& buffer, cl_map_flags flags, size_t size)
        : BufferMapping(queue, buffer, flags, 0, size)
    {
    }

    BufferMapping::BufferMapping(cl::CommandQueue& queue, const cl::Buffer& buffer, cl_map_flags flags,
                                 size_t offset, size_t size)
        : mQueue(queue), mBuffer(buffer), mPointer(queue.enqueueMapBuffer(buffer, CL_TRUE, flags, offset, size))
    {
    }

    BufferMapping::~BufferMapping()
    {
        try
        {
            Unmap();
        }
        catch (...)
        {
            // the first failure is the one reported
        }
    }

    void BufferMapping::Unmap()
    {
        // The pointer is cleared before the call runs, so if the unmap throws, the destructor does
        // not try it again.
        if (mPointer != nullptr)
            mQueue.enqueueUnmapMemObject(mBuffer, std::exchange(mPointer, nullptr));
    }
}
