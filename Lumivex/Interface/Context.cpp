/*
 * Forwards the exported context calls to the core context; a type other than CPU asks for a GPU
 * device.
 */
#include "Lumivex/Lumivex.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Context/StatusNames.h"

namespace Lumivex
{
    void Context::Initialize(const ContextType& type)
    {
        LumivexCore::Context::Initialize(type == CPU ? CL_DEVICE_TYPE_CPU : CL_DEVICE_TYPE_GPU);
    }

    void Context::Release() { LumivexCore::Context::Release(); }

    const char* Context::StatusName(int status) { return LumivexCore::StatusName(status); }
}
