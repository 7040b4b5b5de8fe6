#pragma once

// Trace dispatch: one form per aggregate kind, each in its own file
// (Render<Kind>.cpp), each setting its kernel's arguments by index and
// launching it. Render() checks the kind in the table of kinds
// (Aggregates/AggregateKinds.h) and picks its form from the forms in
// RenderDispatch.cpp. To add a kind: declare its form here, write
// Render<Kind>.cpp, add it to those forms. The renderer owns the
// "Lumivex/Renderer.cl" program and its kernels (every kind's trace, then
// every kind's ray query, in the table's order), built once per process,
// and dumps the program binary to "renderer.cl_asm" when it builds them.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Context/KernelShape.h"
#include "Lumivex/Render/FrameLights.h"

#include <vector>

namespace LumivexCore
{
    class Aggregate;
    struct AggregateKind;
    class RayGenerator;
    class RenderTarget;
    class Scene;

    class Renderer
    {
    public:
        explicit Renderer(Context* context);

        // type is the value of Lumivex::Aggregate::Type; aggregate is null for an
        // unknown type. Unknown types render nothing; an aggregate of another
        // kind than type raises std::logic_error.
        void Render(int type, Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);

        // "TraceNaive": every ray against every triangle, 1-D launch, not waited for.
        void RenderNaive(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);
        // "TraceSpatial": KD-tree traversal, 2-D launch, waited for.
        void RenderSpatial(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);
        // "TraceBVH": BVH traversal, 2-D launch, waited for.
        void RenderBounding(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);
        // "TraceMultiLevel": two-level traversal with atlas textures, 2-D launch,
        // waited for. The scene must have a texture manager.
        void RenderMultiLevel(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);

        // The lights of the following renders (FrameLights.h); none: the
        // shading without lights.
        void SetLights(std::vector<LightRecord> lights) { mLights = std::move(lights); }
        const std::vector<LightRecord>& GetLights() const { return mLights; }

        static bool ProgramBuilt();

        // With on, every later trace and query runs the program's statistics
        // build (LUMIVEX_STATISTICS, built on first use): a trace writes each
        // pixel's work counts in place of its colour (nodes entered, leaves
        // entered, triangle tests, 1), a query each ray's in its record's
        // three unused words. With off, the ordinary build again. The program
        // must have been built (by constructing a Renderer).
        static void CountWork(Context& context, bool on);

        // Every later trace and query runs the program in the given shape
        // (KernelShape.h; built on first use, with or without statistics as
        // CountWork last said). The first Renderer builds the device's own
        // shape; the other is for comparing the two on one device. The
        // program must have been built (by constructing a Renderer).
        static void UseShape(Context& context, KernelShape shape);
        // The shape launches use.
        static KernelShape Shape();
        // Rays a work-item of the 1-D kernels traces in that shape.
        static size_t RaysPerWorkItem();

        // The ray-query kernel of a kind of the table; the program must have
        // been built (by constructing a Renderer).
        static cl::Kernel& QueryKernel(const AggregateKind& kind);

    private:
        static cl::Kernel& TraceKernel(int type);
        // Throws std::logic_error unless the rays cover the target: kernels read
        // one ray per pixel, so fewer rays would mean reads past the ray buffer.
        static void CheckRaysCoverTarget(RayGenerator* rays, RenderTarget* target);
        // Global range of the 2-D trace kernels: one work-item per pixel tile
        // of the shape launches use.
        static cl::NDRange TileRange(cl_int width, cl_int height);

        Context* mContext;
        std::vector<LightRecord> mLights;
    };
}
