#pragma once

// The Bounding kind: one BVH over every triangle of the scene, uploaded once
// as FlatBVHNode records (root at slot 0) and an index list of triangle
// numbers, traced by "TraceBVH" through the tree's derived records
// (DerivedRecords.h).

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/DerivedRecords.h"
#include "Lumivex/Graph/Trees/BVH.h"

#include <memory>
#include <string>

namespace LumivexCore
{
    class Bounding : public Aggregate
    {
    public:
        // Builds with the BVH settings of configPath (verbose). Throws
        // std::runtime_error for a tree deeper than the trace kernel's stack.
        Bounding(Context* context, Scene* scene, const std::string& configPath);
        ~Bounding() override;

        // The node and index buffers.
        cl_uint SetStructureArguments(cl::Kernel& kernel, cl_uint first) const;

        const BVH& GetTree() const { return *mTree; }
        cl::Buffer& GetNodeBuffer() { return *mNodeBuffer; }
        cl::Buffer& GetIndexBuffer() { return *mIndexBuffer; }

    private:
        std::unique_ptr<BVH> mTree;
        DerivedRecords mDerivedRecords;
        std::unique_ptr<cl::Buffer> mNodeBuffer;
        std::unique_ptr<cl::Buffer> mIndexBuffer;
    };
}
