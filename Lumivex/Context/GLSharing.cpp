/*
 * Builds the property list for creating an OpenCL context and tests whether a platform lists the
 * OpenGL sharing extension. PropertyList does not make that test itself, so its caller decides
 * whether to pass sharing pairs.
 */
#include "Lumivex/Context/GLSharing.h"

#include <string>

namespace LumivexCore
{
    bool PlatformSharesWithGL(const cl::Platform& platform)
    {
        const std::string extensions = platform.getInfo<CL_PLATFORM_EXTENSIONS>();
        return extensions.find("cl_khr_gl_sharing") != std::string::npos;
    }

    std::vector<cl_context_properties> PropertyList(const cl::Platform& platform,
                                                    const cl_context_properties* sharing)
    {
        std::vector<cl_context_properties> properties;
        // Exactly four entries are read, so the caller's array must hold two full pairs.
        if (sharing != nullptr)
            properties.assign(sharing, sharing + 4);
        properties.push_back(CL_CONTEXT_PLATFORM);
        properties.push_back(reinterpret_cast<cl_context_properties>(platform()));
        properties.push_back(0);
        return properties;
    }
}
