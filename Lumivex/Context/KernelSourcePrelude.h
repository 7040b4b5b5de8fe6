#pragma once

// Definitions the library puts in front of every kernel source for the device
// at hand, so a device-specific choice needs neither different build options
// nor an edited source file. A "#line 1" follows them, so compiler messages
// keep pointing at the file's own lines. Empty for an ordinary device.
//
//   LUMIVEX_PORTABLE_ANY   lane masks are reduced with any() instead of clang's
//                          __builtin_reduce_or, whose llvm.vector.reduce.or
//                          Oclgrind cannot execute ("Undefined external
//                          function"). Defined when the device is the Oclgrind
//                          simulator, or when the environment variable
//                          LUMIVEX_PORTABLE_ANY is set to anything but "" or "0"
//                          (to trace the portable path on any device).
//   LUMIVEX_GPU_SHAPE      the kernels' GPU shape (KernelShape.h): defined when
//                          the shape asked for is KernelShape::Gpu.

#include "Lumivex/Context/KernelShape.h"

#include <CL/opencl.hpp>

#include <string>

namespace LumivexCore
{
    std::string KernelSourcePrelude(const cl::Device& device, KernelShape shape);
    // With the device's own shape (KernelShapeFor).
    std::string KernelSourcePrelude(const cl::Device& device);
}
