#pragma once

// Kernel programs: each is read from a source file named relative to the
// working directory (or its installed or compiled-in copy, see KernelSource.h),
// built once per process by the first object that needs it, and kept
// (with its kernels) until the process ends. Kernel objects are shared by all
// objects of the owning class, so every launch sets all arguments first.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Context/KernelShape.h"

#include <string>
#include <vector>

namespace LumivexCore
{
    // Fixed for every program: speed over floating-point exactness.
    constexpr const char* kBuildOptions =
        "-cl-mad-enable -cl-unsafe-math-optimizations -cl-finite-math-only -cl-fast-relaxed-math";

    struct KernelProgram
    {
        cl::Program program;
        std::vector<cl::Kernel> kernels; // in the order of the names given to LoadProgram
        KernelShape shape = KernelShape::Cpu; // the shape it was built in (KernelShape.h)
    };

    // Reads sourcePath (FindKernelSource) with its parts (KernelParts.h), puts
    // the device's prelude (KernelSourcePrelude.h) and the given definitions
    // ("#define NAME 1\n" lines, for a variant of the program) in front, builds
    // it for all devices of the context, prints where the source came from and
    // the first device's build log (stdout), and creates the named kernels. Any OpenCL failure raises
    // cl::Error; a source found nowhere builds an empty program, so the failure
    // surfaces at the first kernel it should contain.
    KernelProgram LoadProgram(Context& context, const char* sourcePath, const std::vector<const char*>& kernelNames,
                              const std::string& defines = std::string());
    // The same in the given shape instead of the first device's own.
    KernelProgram LoadProgram(Context& context, const char* sourcePath, const std::vector<const char*>& kernelNames,
                              const std::string& defines, KernelShape shape);

    // The text LoadProgram builds from sourcePath, without the prelude: for
    // programs that add kernels of their own to a source's records and
    // functions (tests that compare the device's view of a record with the host's).
    std::string KernelSourceWithParts(const char* sourcePath);

    // Writes the program binary of the context's first device to path
    // (replacing the file); skipped when the file cannot be opened.
    void DumpProgramBinary(const cl::Program& program, const char* path);
}
