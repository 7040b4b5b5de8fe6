/*
 * Builds the property list for an OpenCL context on Windows, adding the OpenGL sharing entries
 * only when the calling thread has a current GL context and device context and the platform can
 * share; otherwise the list is made without them.
 */
#include "Lumivex/Context/GLSharing.h"

// windows.h before cl_gl.h: the WGL handles the sharing header names come from it.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <CL/cl_gl.h>

namespace LumivexCore
{
    std::vector<cl_context_properties> ContextProperties(const cl::Platform& platform)
    {
        HGLRC glContext = wglGetCurrentContext();
        HDC deviceContext = wglGetCurrentDC();
        if (glContext == nullptr || deviceContext == nullptr || !PlatformSharesWithGL(platform))
            return PropertyList(platform, nullptr);
        const cl_context_properties sharing[] = {CL_GL_CONTEXT_KHR, reinterpret_cast<cl_context_properties>(glContext),
                                                 CL_WGL_HDC_KHR, reinterpret_cast<cl_context_properties>(deviceContext)};
        return PropertyList(platform, sharing);
    }
}
