#pragma once

// Base of every acceleration structure: the TriangleTransform of each triangle
// of the scene, in the scene's triangle order, uploaded once at construction.
// The Naive kind is this class itself (every ray against every triangle); the
// hierarchy kinds derive from it and add their node and index buffers.
// An aggregate owns neither the scene nor the context.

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

        cl::Buffer& GetTriangleTransforms() { return *mTriangleTransforms; }
        int64_t GetTriangleCount() const { return mTriangleCount; }

    protected:
        std::unique_ptr<cl::Buffer> mTriangleTransforms;
        int64_t mTriangleCount = 0;
    };
}
