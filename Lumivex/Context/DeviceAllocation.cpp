/*
 * Creates read-only OpenCL buffers after comparing their size with the first device's limit. Both
 * creators query that limit and run the check before they touch the context, so a refused size
 * allocates nothing. The one given host bytes then either wraps that memory or uploads it through
 * the context's queue.
 */
#include "Lumivex/Context/DeviceAllocation.h"

#include <cstdlib>
#include <stdexcept>

namespace LumivexCore
{
    void RequireDeviceAllocation(uint64_t bytes, uint64_t limit, const std::string& what)
    {
        // A size equal to the limit passes: with a limit of 1024, 1024 bytes go through and 1025
        // throw.
        if (bytes > limit)
            throw std::length_error(what + " needs " + std::to_string(bytes) +
                                    " bytes in one device buffer; the device allocates at most " +
                                    std::to_string(limit) + " bytes in one buffer");
    }

    uint64_t LargestDeviceAllocation(Context& context)
    {
        return context.GetDevices().front().getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>();
    }

    bool DeviceUsesHostMemory(Context& context)
    {
        const char* forced = std::getenv("LUMIVEX_DEVICE_MEMORY");
        // Unset and empty both become "", which falls past the tests below to the device's own
        // type.
        const std::string name = forced != nullptr ? forced : "";
        if (name == "host")
            return true;
        if (name == "separate")
            return false;
        if (!name.empty())
            throw std::invalid_argument("LUMIVEX_DEVICE_MEMORY must be \"host\" or \"separate\", not \"" + name +
                                        "\"");
        // The type is a bit field, so the CPU bit is masked out instead of comparing the whole
        // value.
        return (context.GetDevices().front().getInfo<CL_DEVICE_TYPE>() & CL_DEVICE_TYPE_CPU) != 0;
    }

    cl::Buffer CreateReadOnlyBuffer(Context& context, size_t bytes, const std::string& what)
    {
        RequireDeviceAllocation(bytes, LargestDeviceAllocation(context), what);
        return cl::Buffer(context.GetContext(), CL_MEM_READ_ONLY, bytes);
    }

    cl::Buffer CreateReadOnlyBufferOver(Context& context, const void* host, size_t bytes, const std::string& what)
    {
        RequireDeviceAllocation(bytes, LargestDeviceAllocation(context), what);
        if (DeviceUsesHostMemory(context))
            return cl::Buffer(context.GetContext(), CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, bytes,
                              const_cast<void*>(host)); // read-only: the kernels never write it
        cl::Buffer buffer(context.GetContext(), CL_MEM_READ_ONLY, bytes);
        // On the in-order queue this blocking write returns only after the work queued before it
        // has finished too.
        context.GetQueue().enqueueWriteBuffer(buffer, CL_TRUE, 0, bytes, host);
        return buffer;
    }
}
