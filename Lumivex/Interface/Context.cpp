#include "Lumivex/Lumivex.h"

#include "Lumivex/Context/Context.h"

namespace Lumivex
{
    void Context::Initialize(const ContextType& type)
    {
        LumivexCore::Context::Initialize(type == CPU ? CL_DEVICE_TYPE_CPU : CL_DEVICE_TYPE_GPU);
    }

    void Context::Release() { LumivexCore::Context::Release(); }
}
