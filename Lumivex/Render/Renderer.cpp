#include "Lumivex/Render/Renderer.h"

#include "Lumivex/Console/Console.h"
#include "Lumivex/Context/KernelProgram.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/TraceLimits.h"

#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        KernelProgram* gTraceProgram = nullptr; // built once, kept for the process
    }

    Renderer::Renderer(Context* context) : mContext(context)
    {
        if (gTraceProgram != nullptr)
            return;
        // Names in the order of TraceKernel.
        KernelProgram program =
            LoadProgram(*mContext, "Lumivex/Renderer.cl",
                        {"TraceNaive", "TraceSpatial", "TraceBVH", "TraceMultiLevel", "QueryNaive", "QuerySpatial",
                         "QueryBVH", "QueryMultiLevel"});
        gTraceProgram = new KernelProgram(std::move(program));
        DumpProgramBinary(gTraceProgram->program, DumpPath("renderer.cl_asm").c_str());
    }

    bool Renderer::ProgramBuilt() { return gTraceProgram != nullptr; }

    cl::Kernel& Renderer::Kernel(TraceKernel kernel) { return gTraceProgram->kernels[kernel]; }

    void Renderer::CheckRaysCoverTarget(RayGenerator* rays, RenderTarget* target)
    {
        if (!rays->HasRays() || unsigned(rays->GetWidth()) != target->GetWidth() ||
            unsigned(rays->GetHeight()) != target->GetHeight())
            throw std::logic_error("Renderer::Render: the rays were generated for " + std::to_string(rays->GetWidth()) +
                                   " x " + std::to_string(rays->GetHeight()) + " pixels but the render target has " +
                                   std::to_string(target->GetWidth()) + " x " + std::to_string(target->GetHeight()) +
                                   "; call GeneratePrimary with the target's size first");
    }

    cl::NDRange Renderer::TileRange(cl_int width, cl_int height)
    {
        return cl::NDRange(TilesCovering(size_t(width), kTraceTileWidth),
                           TilesCovering(size_t(height), kTraceTileHeight));
    }
}
