#pragma once

// Device buffers that may grow with the scene: refused with a sentence, before
// anything is allocated, when one buffer would exceed the largest allocation
// the device allows (CL_DEVICE_MAX_MEM_ALLOC_SIZE), instead of a bare
// CL_INVALID_BUFFER_SIZE from OpenCL.

#include "Lumivex/Context/Context.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace LumivexCore
{
    // Throws std::length_error naming `what`, its size and the limit when
    // bytes > limit. The device's limit goes through here, as a test's smaller one does.
    void RequireDeviceAllocation(uint64_t bytes, uint64_t limit, const std::string& what);

    uint64_t LargestDeviceAllocation(Context& context);

    // Whether the device is the processor itself, whose buffers are host
    // memory: there a buffer over the host's own copy (CL_MEM_USE_HOST_PTR)
    // saves a second copy of the same bytes. LUMIVEX_DEVICE_MEMORY=separate
    // in the environment keeps copies of the device's own, as on a GPU, so
    // that the processor device runs the GPU's upload paths too (=host
    // forces the opposite; any other value raises std::invalid_argument).
    bool DeviceUsesHostMemory(Context& context);

    // A CL_MEM_READ_ONLY buffer of `bytes` bytes for `what`, checked against the device's limit.
    cl::Buffer CreateReadOnlyBuffer(Context& context, size_t bytes, const std::string& what);

    // The same holding host[0 .. bytes), written before return: on a
    // processor device the buffer uses that memory in place
    // (CL_MEM_USE_HOST_PTR), which must then outlive the buffer unchanged;
    // elsewhere the bytes are copied (blocking) and the host's may go.
    cl::Buffer CreateReadOnlyBufferOver(Context& context, const void* host, size_t bytes, const std::string& what);
}
