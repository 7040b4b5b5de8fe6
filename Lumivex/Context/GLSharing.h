#pragma once

// Platform layer: the OpenCL context property list, with OpenGL sharing
// properties for the calling thread's current OpenGL context when there is one
// and the platform can share with OpenGL. No OpenGL object is ever shared
// (images travel through host memory), so without sharing nothing else changes.
// One implementation is built per platform: GLXSharing.cpp (X11) or
// WGLSharing.cpp (Windows).

#include <CL/opencl.hpp>

#include <vector>

namespace LumivexCore
{
    // The zero-terminated property list for clCreateContextFromType.
    std::vector<cl_context_properties> ContextProperties(const cl::Platform& platform);

    // Whether the platform offers cl_khr_gl_sharing: one without it would refuse
    // the sharing properties, and no context would exist.
    bool PlatformSharesWithGL(const cl::Platform& platform);

    // The zero-terminated list naming the platform, led by the platform layer's
    // two sharing pairs (key, value, key, value) when sharing is not null.
    std::vector<cl_context_properties> PropertyList(const cl::Platform& platform,
                                                    const cl_context_properties* sharing);
}
