#include "Lumivex/Render/Renderer.h"

#include "Lumivex/Aggregates/AggregateKinds.h"
#include "Lumivex/Console/Console.h"
#include "Lumivex/Context/KernelProgram.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Trace/TraceLimits.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace LumivexCore
{
    namespace
    {
        KernelProgram* gTraceProgram = nullptr;    // built once, kept for the process
        KernelProgram* gCountingProgram = nullptr; // its statistics build, once asked for
        KernelProgram* gActiveProgram = nullptr;   // the one launches use

        // Every kind's trace kernel, then every kind's query kernel.
        std::vector<const char*> KernelNames()
        {
            std::vector<const char*> names;
            for (const AggregateKind& kind : AggregateKinds())
                names.push_back(kind.traceKernel);
            for (const AggregateKind& kind : AggregateKinds())
                names.push_back(kind.queryKernel);
            return names;
        }
    }

    Renderer::Renderer(Context* context) : mContext(context)
    {
        if (gTraceProgram != nullptr)
            return;
        KernelProgram program = LoadProgram(*mContext, "Lumivex/Renderer.cl", KernelNames());
        gTraceProgram = new KernelProgram(std::move(program));
        Context::NoteProcessProgram();
        gActiveProgram = gTraceProgram;
        DumpProgramBinary(gTraceProgram->program, DumpPath("renderer.cl_asm").c_str());
    }

    bool Renderer::ProgramBuilt() { return gTraceProgram != nullptr; }

    void Renderer::CountWork(Context& context, bool on)
    {
        if (gTraceProgram == nullptr)
            throw std::logic_error("Renderer::CountWork: construct a Renderer first");
        if (on && gCountingProgram == nullptr)
            gCountingProgram = new KernelProgram(
                LoadProgram(context, "Lumivex/Renderer.cl", KernelNames(), "#define LUMIVEX_STATISTICS 1\n"));
        gActiveProgram = on ? gCountingProgram : gTraceProgram;
    }

    namespace
    {
        size_t KindPosition(const AggregateKind& kind) { return size_t(&kind - AggregateKinds().data()); }
    }

    cl::Kernel& Renderer::TraceKernel(int type)
    {
        const AggregateKind* kind = FindAggregateKind(type);
        if (kind == nullptr)
            throw std::logic_error("Renderer: no aggregate kind has the type " + std::to_string(type));
        return gActiveProgram->kernels[KindPosition(*kind)];
    }

    cl::Kernel& Renderer::QueryKernel(const AggregateKind& kind)
    {
        return gActiveProgram->kernels[AggregateKinds().size() + KindPosition(kind)];
    }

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
