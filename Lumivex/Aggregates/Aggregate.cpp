#include "Lumivex/Aggregates/Aggregate.h"

#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Scene/Scene.h"

#include <cstdio>
#include <vector>

namespace LumivexCore
{
    Aggregate::Aggregate(Context* context, Scene* scene)
    {
        const int triangleCount = scene->GetNodeTriangleCount(-1);
        std::printf("%d %d\n", triangleCount, scene->GetNodeVertexCount(-1));

        const size_t bytes = size_t(triangleCount) * sizeof(TriangleTransform);
        mTriangleTransforms = std::make_unique<cl::Buffer>(context->GetContext(), CL_MEM_READ_ONLY, bytes);

        std::vector<TriangleTransform> transforms(static_cast<size_t>(triangleCount));
        ComputeTriangleTransforms(scene->GetNodeTriangles(-1), transforms.size(), transforms.data());
        mTriangleCount = triangleCount;
        context->GetQueue().enqueueWriteBuffer(*mTriangleTransforms, CL_TRUE, 0, bytes, transforms.data());
    }

    Aggregate::~Aggregate() = default;

    void Aggregate::Refresh() {}
}
