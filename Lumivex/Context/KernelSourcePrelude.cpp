/*
 * Chooses the text placed before a kernel source: one define and a line reset when the device name
 * contains Oclgrind or the environment asks for it, otherwise nothing.
 */
#include "Lumivex/Context/KernelSourcePrelude.h"

#include <cstdlib>
#include <cstring>

namespace LumivexCore
{
    namespace
    {
        bool PortableAnyRequested()
        {
            const char* value = std::getenv("LUMIVEX_PORTABLE_ANY");
            return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
        }
    }

    std::string KernelSourcePrelude(const cl::Device& device)
    {
        const bool simulator = device.getInfo<CL_DEVICE_NAME>().find("Oclgrind") != std::string::npos;
        if (!simulator && !PortableAnyRequested())
            return std::string();
        return "#define LUMIVEX_PORTABLE_ANY 1\n#line 1\n";
    }
}
