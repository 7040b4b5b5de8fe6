#pragma once

// Base of every acceleration structure: the TriangleTransform of each triangle
// of the scene, in the scene's triangle order, followed in the same buffer by
// each triangle's TriangleCorners, uploaded once at construction (Bounding,
// whose walk reads copies of its own, fills that room only when it is traced
// as Naive).
// The Naive kind is this class itself (every ray against every triangle); the
// hierarchy kinds derive from it and add their node and index buffers.
// An aggregate owns neither the scene nor the context.

#include "Lumivex/Aggregates/TriangleTestRecords.h"
#include "Lumivex/Context/Context.h"

#include <cstdint>
#include <memory>

namespace LumivexCore
{
    class Scene;

    class Aggregate
    {
    public:
        // Prints "%d %d" with the scene's triangle and vertex-slot counts, then
        // uploads the transforms. A scene without triangles raises cl::Error
        // ("clCreateBuffer"): a zero-size buffer cannot be created.
        Aggregate(Context* context, Scene* scene);
        virtual ~Aggregate();

        // Per-frame update before tracing; nothing to do for a fixed hierarchy.
        virtual void Refresh();

        // Everything the kernels' triangle tests read, the first argument of
        // every trace and query kernel: the transforms of all triangles, then
        // their corners, then for the BVH kinds their derived records
        // (DerivedRecords.h).
        cl::Buffer& GetTriangleTestBuffer() { return *mTriangleTransforms; }
        // The same for the Naive kernels, which read every triangle's
        // transform and corners: a kind that left them out (its own walk
        // reads copies of its own) writes them first, once, from the scene's
        // triangles as they are now.
        // Blocking.
        cl::Buffer& GetNaiveTriangleTestBuffer(cl::CommandQueue& queue);
        int64_t GetTriangleCount() const { return mTriangleCount; }
        // The scene it was built over.
        Scene* GetScene() const { return mScene; }

        // Sets the kind's own buffers (and values) as arguments of its trace
        // and query kernels, from index first on; they follow the triangle
        // records, the rays and the output in both. Returns the next index.
        // Each kind's class has its own (not virtual: an aggregate traced as
        // Naive gives the Naive kernels this one's, none).
        cl_uint SetStructureArguments(cl::Kernel& kernel, cl_uint first) const;

    protected:
        // For a kind that creates the triangle buffer itself once its sizes
        // are known (DerivedRecords): prints the counts line,
        // sets the triangle count, creates no buffer.
        struct DeferTriangleTestBuffer
        {
        };
        Aggregate(Context* context, Scene* scene, DeferTriangleTestBuffer);

        // Writes the records of the triangles from firstTriangle on into both
        // parts of the buffer. Without blocking, the records must stay
        // unchanged until the queue is drained.
        void WriteTriangleTestRecords(cl::CommandQueue& queue, int64_t firstTriangle,
                                      const TriangleTestRecords& records, bool blocking);

        std::unique_ptr<cl::Buffer> mTriangleTransforms; // the triangle test buffer
        bool mTriangleRecordsLeftOut = false; // the per-triangle transforms' and corners' room holds nothing yet
        int64_t mTriangleCount = 0;
        Scene* mScene = nullptr; // not owned
    };
}
