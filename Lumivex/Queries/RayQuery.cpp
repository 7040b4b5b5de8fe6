#include "Lumivex/Queries/RayQuery.h"

#include "Lumivex/Aggregates/Bounding.h"
#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Aggregates/Spatial.h"
#include "Lumivex/Graph/Trees/KDTree.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Render/TraceLimits.h"

#include <stdexcept>

namespace LumivexCore
{
    RayQuery::RayQuery(Context* context) : mContext(context)
    {
        Renderer builder(context); // the query kernels live in the trace program
    }

    void RayQuery::Reserve(size_t count)
    {
        if (count <= mCapacity)
            return;
        cl::Buffer rays(mContext->GetContext(), CL_MEM_READ_ONLY, count * sizeof(RayRecord));
        cl::Buffer hits(mContext->GetContext(), CL_MEM_WRITE_ONLY, count * sizeof(QueryHitRecord));
        mRays = rays;
        mHits = hits;
        mCapacity = count;
    }

    void RayQuery::Trace(int type, Aggregate* aggregate, const RayRecord* rays, QueryHitRecord* hits, size_t count,
                         bool anyHit)
    {
        if (count == 0)
            return;
        Reserve(count);
        cl::CommandQueue& queue = mContext->GetQueue();
        queue.enqueueWriteBuffer(mRays, CL_TRUE, 0, count * sizeof(RayRecord), rays);

        const cl_int trisCount = cl_int(aggregate->GetTriangleCount());
        const cl_int raysCount = cl_int(count);
        const cl_int stopAtFirst = anyHit ? 1 : 0;
        cl::Kernel& kernel = Renderer::QueryKernel(type);
        kernel.setArg(0, aggregate->GetTriangleTransforms());
        kernel.setArg(1, mRays);
        kernel.setArg(2, mHits);
        cl_uint next = 3;
        switch (type)
        {
        case 1:
        {
            Spatial& spatial = static_cast<Spatial&>(*aggregate);
            const AABB& bounds = spatial.GetTree().GetBounds();
            kernel.setArg(next++, spatial.GetNodeBuffer());
            kernel.setArg(next++, spatial.GetIndexBuffer());
            kernel.setArg(next++, cl_float4{{bounds.mMin.x, bounds.mMin.y, bounds.mMin.z, bounds.mMin.w}});
            kernel.setArg(next++, cl_float4{{bounds.mMax.x, bounds.mMax.y, bounds.mMax.z, bounds.mMax.w}});
            break;
        }
        case 2:
        {
            Bounding& bounding = static_cast<Bounding&>(*aggregate);
            kernel.setArg(next++, bounding.GetNodeBuffer());
            kernel.setArg(next++, bounding.GetIndexBuffer());
            break;
        }
        case 3:
        {
            MultiLevel& multiLevel = static_cast<MultiLevel&>(*aggregate);
            kernel.setArg(next++, multiLevel.GetNodeBuffer());
            kernel.setArg(next++, multiLevel.GetIndexBuffer());
            kernel.setArg(next++, multiLevel.GetInstanceBuffer());
            break;
        }
        default:
            break;
        }
        kernel.setArg(next++, trisCount);
        kernel.setArg(next++, raysCount);
        kernel.setArg(next++, stopAtFirst);
        queue.enqueueNDRangeKernel(kernel, cl::NullRange,
                                   cl::NDRange(TilesCovering(count, kTraceTileWidth * kTraceTileHeight)), cl::NullRange);
        queue.enqueueReadBuffer(mHits, CL_TRUE, 0, count * sizeof(QueryHitRecord), hits);
    }
}
