/*
 * Picks a kernel shape, from the environment first and the device type second, and turns a shape
 * into the block of pixels one work-item covers.
 */
#include "Lumivex/Context/KernelShape.h"

#include "Lumivex/Trace/TraceLimits.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    KernelShape KernelShapeFor(const cl::Device& device)
    {
        const char* forced = std::getenv("LUMIVEX_KERNEL_SHAPE");
        const std::string name = forced != nullptr ? forced : "";
        if (name == "cpu")
            return KernelShape::Cpu;
        if (name == "gpu")
            return KernelShape::Gpu;
        // The names are compared exactly, so "GPU" in capitals throws as well.
        if (!name.empty())
            throw std::invalid_argument("LUMIVEX_KERNEL_SHAPE must be \"cpu\" or \"gpu\", not \"" + name + "\"");
        // Only the GPU bit is tested, as the type may carry other bits too.
        return (device.getInfo<CL_DEVICE_TYPE>() & CL_DEVICE_TYPE_GPU) != 0 ? KernelShape::Gpu : KernelShape::Cpu;
    }

    TraceTile TraceTileOf(KernelShape shape)
    {
        if (shape == KernelShape::Gpu)
            return {1, 1};
        return {kTraceTileWidth, kTraceTileHeight};
    }
}
