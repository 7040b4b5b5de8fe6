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
        std::vector<cl_context_properties> properties;
        HGLRC glContext = wglGetCurrentContext();
        HDC deviceContext = wglGetCurrentDC();
        if (glContext != nullptr && deviceContext != nullptr && PlatformSharesWithGL(platform))
        {
            properties.push_back(CL_GL_CONTEXT_KHR);
            properties.push_back(reinterpret_cast<cl_context_properties>(glContext));
            properties.push_back(CL_WGL_HDC_KHR);
            properties.push_back(reinterpret_cast<cl_context_properties>(deviceContext));
        }
        properties.push_back(CL_CONTEXT_PLATFORM);
        properties.push_back(reinterpret_cast<cl_context_properties>(platform()));
        properties.push_back(0);
        return properties;
    }
}
