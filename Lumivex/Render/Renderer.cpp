/*
 * Holds the trace program for the whole process and hands its kernels to the render forms. The
 * first Renderer constructed builds it; CountWork and UseShape then switch launches between cached
 * builds, one per pairing of shape and statistics. The active build, its shape and its counting
 * flag are shared by every Renderer, so a switch affects them all, and launch sizes are worked out
 * from the same shape as the kernels.
 */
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
        KernelProgram* gTraceProgram = nullptr;  // built once in the device's shape, kept for the process
        KernelProgram* gActiveProgram = nullptr; // the one launches use
        // Every build asked for, by shape and with or without statistics;
        // gTraceProgram is one of them.
        KernelProgram* gPrograms[2][2] = {};
        // Changed together with gActiveProgram: the launch ranges are derived from this shape, so
        // a mismatch would give the kernels the wrong number of work-items.
        KernelShape gShape = KernelShape::Cpu; // of the builds launches use
        bool gCounting = false;                // likewise

        // Every kind's trace kernel, then every kind's query kernel.
        std::vector<const char*> KernelNames()
        {
            // The order is the index: TraceKernel and QueryKernel find kernels by position in this
            // list.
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
        gShape = program.shape;
        // Set only after the load has succeeded, so a build that throws leaves it null and the
        // next Renderer tries again.
        gTraceProgram = new KernelProgram(std::move(program));
        Context::NoteProcessProgram();
        // Filed in the cache too, so that Activate finds the ordinary build in this shape instead
        // of building it again.
        gPrograms[int(gShape)][0] = gActiveProgram = gTraceProgram;
        DumpProgramBinary(gTraceProgram->program, DumpPath("renderer.cl_asm").c_str());
    }

    bool Renderer::ProgramBuilt() { return gTraceProgram != nullptr; }

    namespace
    {
        // The build of that shape and statistics, built on first use.
        void Activate(Context& context, KernelShape shape, bool counting)
        {
            // A reference to the cache slot, so a new build is stored there. If loading throws,
            // the slot stays null and the active program, shape and flag are unchanged.
            KernelProgram*& program = gPrograms[int(shape)][counting ? 1 : 0];
            if (program == nullptr)
                program = new KernelProgram(LoadProgram(context, "Lumivex/Renderer.cl", KernelNames(),
                                                        counting ? "#define LUMIVEX_STATISTICS 1\n" : "", shape));
            gActiveProgram = program;
            gShape = shape;
            gCounting = counting;
        }
    }

    void Renderer::CountWork(Context& context, bool on)
    {
        if (gTraceProgram == nullptr)
            throw std::logic_error("Renderer::CountWork: construct a Renderer first");
        Activate(context, gShape, on);
    }

    void Renderer::UseShape(Context& context, KernelShape shape)
    {
        if (gTraceProgram == nullptr)
            throw std::logic_error("Renderer::UseShape: construct a Renderer first");
        Activate(context, shape, gCounting);
    }

    KernelShape Renderer::Shape() { return gShape; }

    namespace
    {
        // Pointer subtraction, so kind must be the table's own element; a copy would give a
        // meaningless position.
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
        // Query kernels follow all the trace kernels: with four kinds, the one at position 1 is at
        // 4 + 1 = 5.
        return gActiveProgram->kernels[AggregateKinds().size() + KindPosition(kind)];
    }

    void Renderer::CheckRaysCoverTarget(RayGenerator* rays, RenderTarget* target)
    {
        // Both sides must match, not just the product: 800 x 600 rays for a 600 x 800 target are
        // refused.
        if (!rays->HasRays() || unsigned(rays->GetWidth()) != target->GetWidth() ||
            unsigned(rays->GetHeight()) != target->GetHeight())
            throw std::logic_error("Renderer::Render: the rays were generated for " + std::to_string(rays->GetWidth()) +
                                   " x " + std::to_string(rays->GetHeight()) + " pixels but the render target has " +
                                   std::to_string(target->GetWidth()) + " x " + std::to_string(target->GetHeight()) +
                                   "; call GeneratePrimary with the target's size first");
    }

    cl::NDRange Renderer::TileRange(cl_int width, cl_int height)
    {
        const TraceTile tile = TraceTileOf(gShape);
        return cl::NDRange(TilesCovering(size_t(width), tile.width), TilesCovering(size_t(height), tile.height));
    }

    size_t Renderer::RaysPerWorkItem()
    {
        const TraceTile tile = TraceTileOf(gShape);
        return tile.width * tile.height;
    }
}
