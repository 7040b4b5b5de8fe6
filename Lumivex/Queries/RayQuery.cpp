#include "Lumivex/Queries/RayQuery.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateKinds.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Trace/TraceLimits.h"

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
        const AggregateKind& kind = RequireAggregateKind(type, *aggregate, "RayQuery");
        Reserve(count);
        cl::CommandQueue& queue = mContext->GetQueue();
        queue.enqueueWriteBuffer(mRays, CL_TRUE, 0, count * sizeof(RayRecord), rays);

        const cl_int trisCount = cl_int(aggregate->GetTriangleCount());
        const cl_int raysCount = cl_int(count);
        const cl_int stopAtFirst = anyHit ? 1 : 0;
        cl::Kernel& kernel = Renderer::QueryKernel(kind);
        kernel.setArg(0, aggregate->GetTriangleTestBuffer());
        kernel.setArg(1, mRays);
        kernel.setArg(2, mHits);
        cl_uint next = kind.setStructureArguments(*aggregate, kernel, 3);
        kernel.setArg(next++, trisCount);
        kernel.setArg(next++, raysCount);
        kernel.setArg(next++, stopAtFirst);
        queue.enqueueNDRangeKernel(kernel, cl::NullRange,
                                   cl::NDRange(TilesCovering(count, kTraceTileWidth * kTraceTileHeight)), cl::NullRange);
        queue.enqueueReadBuffer(mHits, CL_TRUE, 0, count * sizeof(QueryHitRecord), hits);
    }
}
