#include "Lumivex/Context/GLSharing.h"

#include <CL/cl_gl.h>
#include <GL/glx.h>

namespace LumivexCore
{
    std::vector<cl_context_properties> ContextProperties(const cl::Platform& platform)
    {
        std::vector<cl_context_properties> properties;
        GLXContext glContext = glXGetCurrentContext();
        Display* display = glXGetCurrentDisplay();
        if (glContext != nullptr && display != nullptr && PlatformSharesWithGL(platform))
        {
            properties.push_back(CL_GL_CONTEXT_KHR);
            properties.push_back(reinterpret_cast<cl_context_properties>(glContext));
            properties.push_back(CL_GLX_DISPLAY_KHR);
            properties.push_back(reinterpret_cast<cl_context_properties>(display));
        }
        properties.push_back(CL_CONTEXT_PLATFORM);
        properties.push_back(reinterpret_cast<cl_context_properties>(platform()));
        properties.push_back(0);
        return properties;
    }
}
