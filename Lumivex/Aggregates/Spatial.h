#pragma once

// The Spatial kind: one SAH KD-tree over every triangle of the scene, uploaded
// once as KDNode records (root at slot 0) and an index list of triangle
// numbers, traced by "TraceSpatial" with the tree's box.

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Graph/Trees/KDTree.h"

#include <memory>
#include <string>

namespace LumivexCore
{
    class Spatial : public Aggregate
    {
    public:
        // Builds with the KD-tree settings of configPath. Throws
        // std::runtime_error for a tree deeper than the trace kernel's stack.
        Spatial(Context* context, Scene* scene, const std::string& configPath);
        ~Spatial() override;

        // The node and index buffers, then the corners of the tree's box.
        cl_uint SetStructureArguments(cl::Kernel& kernel, cl_uint first) const;

        const KDTree& GetTree() const { return *mTree; }
        cl::Buffer& GetNodeBuffer() { return *mNodeBuffer; }
        cl::Buffer& GetIndexBuffer() { return *mIndexBuffer; }

    private:
        std::unique_ptr<KDTree> mTree;
        std::unique_ptr<cl::Buffer> mNodeBuffer;
        std::unique_ptr<cl::Buffer> mIndexBuffer;
    };
}
