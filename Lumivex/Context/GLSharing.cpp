#include "Lumivex/Context/GLSharing.h"

#include <string>

namespace LumivexCore
{
    bool PlatformSharesWithGL(const cl::Platform& platform)
    {
        const std::string extensions = platform.getInfo<CL_PLATFORM_EXTENSIONS>();
        return extensions.find("cl_khr_gl_sharing") != std::string::npos;
    }
}
