/*
 * Assembles the #define lines that go before the kernel text from the device's name, the
 * environment and the kernel shape. The overload without a shape looks it up and calls the other.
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
            // Only "0" itself switches it off: "00" or "false" counts as a request.
            return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
        }
    }

    std::string KernelSourcePrelude(const cl::Device& device, KernelShape shape)
    {
        // Searches within the name, so text around "Oclgrind" does not matter, but its case does.
        const bool simulator = device.getInfo<CL_DEVICE_NAME>().find("Oclgrind") != std::string::npos;
        std::string defines;
        if (simulator || PortableAnyRequested())
            defines += "#define LUMIVEX_PORTABLE_ANY 1\n";
        if (shape == KernelShape::Gpu)
            defines += "#define LUMIVEX_GPU_SHAPE 1\n";
        return defines.empty() ? defines : defines + "#line 1\n";
    }

    std::string KernelSourcePrelude(const cl::Device& device)
    {
        return KernelSourcePrelude(device, KernelShapeFor(device));
    }
}
