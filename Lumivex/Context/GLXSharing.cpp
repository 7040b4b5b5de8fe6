/*
 * Supplies the X11 variant of ContextProperties, adding the current GLX context and display to the
 * property list when sharing is possible.
 */
#include "Lumivex/Context/GLSharing.h"

#include <CL/cl_gl.h>
#include <GL/glx.h>

namespace LumivexCore
{
    std::vector<cl_context_properties> ContextProperties(const cl::Platform& platform)
    {
        GLXContext glContext = glXGetCurrentContext();
        Display* display = glXGetCurrentDisplay();
        // The GLX calls return null when no context is current on this thread, and the list then
        // names only the platform.
        if (glContext == nullptr || display == nullptr || !PlatformSharesWithGL(platform))
            return PropertyList(platform, nullptr);
        const cl_context_properties sharing[] = {CL_GL_CONTEXT_KHR, reinterpret_cast<cl_context_properties>(glContext),
                                                 CL_GLX_DISPLAY_KHR, reinterpret_cast<cl_context_properties>(display)};
        return PropertyList(platform, sharing);
    }
}
