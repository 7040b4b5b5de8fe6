#pragma once

// The two shapes of the trace and query kernels (Lumivex/Renderer.cl). The
// CPU shape traces a tile of pixels (or a run of query rays) per work-item as
// packets of rays in vector lanes, which is the only SIMD a processor device
// gives a kernel. A GPU already runs its work-items in lock step, and there
// that shape means few work-items, huge register files and scratch memory:
// the GPU shape traces one ray per work-item with no arrays
// (LUMIVEX_GPU_SHAPE, prepended by KernelSourcePrelude.h). Both shapes give
// the same hits and images.
//
// A GPU device gets the GPU shape, any other the CPU shape; the environment
// variable LUMIVEX_KERNEL_SHAPE set to "cpu" or "gpu" forces one on any device
// (to trace the GPU shape on a processor, say).

#include <CL/opencl.hpp>

#include <cstddef>

namespace LumivexCore
{
    enum class KernelShape
    {
        Cpu,
        Gpu
    };

    // The shape for the device, or the one LUMIVEX_KERNEL_SHAPE names.
    // Throws std::invalid_argument when the variable holds anything but "",
    // "cpu" or "gpu".
    KernelShape KernelShapeFor(const cl::Device& device);

    // Pixels a work-item of the 2-D trace kernels covers: kTraceTileWidth x
    // kTraceTileHeight (Lumivex/Trace/TraceLimits.h) in the CPU shape, one in
    // the GPU shape. The 1-D kernels trace width * height consecutive rays
    // per work-item.
    struct TraceTile
    {
        size_t width, height;
    };
    TraceTile TraceTileOf(KernelShape shape);
}
