#pragma once

// Platform layer: the OpenCL context property list, with OpenGL sharing
// properties for the calling thread's current GLX context when there is one and
// the platform can share with OpenGL. No OpenGL object is ever shared (images
// travel through host memory), so without sharing nothing else changes.

#include <CL/opencl.hpp>

#include <vector>

namespace LumivexCore
{
    // The zero-terminated property list for clCreateContextFromType.
    std::vector<cl_context_properties> ContextProperties(const cl::Platform& platform);
}
