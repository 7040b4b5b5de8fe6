#include "Lumivex/Queries/RayQuery.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateKinds.h"
#include "Lumivex/Context/BufferMapping.h"
#include "Lumivex/Context/ProcessorThreads.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Trace/TraceLimits.h"

#include <algorithm>
#include <stdexcept>

namespace LumivexCore
{
    namespace
    {
        // Chunks hold whole packets of the CPU shape.
        constexpr size_t kRaysPerPacket = kTraceTileWidth * kTraceTileHeight;
        // A share's least number of rays: converting fewer takes less time
        // than waking a thread.
        constexpr size_t kRaysPerShare = 32768;

        size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }
    }

    RayQuery::RayQuery(Context* context, size_t maxRaysPerChunk) : mContext(context), mMaxRaysPerChunk(maxRaysPerChunk)
    {
        if (maxRaysPerChunk == 0)
            throw std::invalid_argument("RayQuery: a chunk must hold at least one ray");
        Renderer builder(context); // the query kernels live in the trace program
        mProcessorDevice = (context->GetDevices().front().getInfo<CL_DEVICE_TYPE>() & CL_DEVICE_TYPE_CPU) != 0;
    }

    void RayQuery::Reserve(size_t rays)
    {
        if (rays <= mCapacity)
            return;
        // Buffers the host maps: on a processor device their memory is the
        // host's, so a mapping copies nothing.
        cl::Buffer records(mContext->GetContext(), CL_MEM_READ_ONLY | CL_MEM_ALLOC_HOST_PTR, rays * sizeof(RayRecord));
        cl::Buffer hits(mContext->GetContext(), CL_MEM_WRITE_ONLY | CL_MEM_ALLOC_HOST_PTR,
                        rays * sizeof(QueryHitRecord));
        mRays = records;
        mHits = hits;
        mCapacity = rays;
    }

    void RayQuery::Launch(cl::Kernel& kernel, cl_uint countArgument, size_t rays)
    {
        kernel.setArg(countArgument, cl_int(rays));
        // Left to itself, a processor device's runtime may make a single
        // group of a whole launch, run on one thread (and compiled anew for
        // every ray count). It hands its threads runs of whole groups, so
        // groups of one work-item (one packet) share uneven work out evenly;
        // other devices get groups of their preferred multiple. Work-items
        // past the last ray return at once. The GPU shape traces one ray per
        // work-item: there a group holds a packet's worth of them.
        const size_t raysPerWorkItem = Renderer::RaysPerWorkItem();
        size_t group = raysPerWorkItem == 1 ? kRaysPerPacket : 1;
        if (!mProcessorDevice)
        {
            const cl::Device& device = mContext->GetDevices().front();
            group = std::max<size_t>(
                1, std::min(kernel.getWorkGroupInfo<CL_KERNEL_WORK_GROUP_SIZE>(device),
                            kernel.getWorkGroupInfo<CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE>(device)));
        }
        mContext->GetQueue().enqueueNDRangeKernel(
            kernel, cl::NullRange, cl::NDRange(RoundUp(TilesCovering(rays, raysPerWorkItem), group)),
            cl::NDRange(group));
    }

    void RayQuery::Share(size_t first, size_t count, const std::function<void(size_t, size_t, size_t)>& job)
    {
        const size_t shares = std::max<size_t>(1, std::min<size_t>(ProcessorThreads(), count / kRaysPerShare));
        mThreads.Run(shares, shares, [&](size_t share) {
            const size_t begin = count * share / shares, end = count * (share + 1) / shares;
            job(first + begin, end - begin, begin);
        });
    }

    void RayQuery::Trace(int type, Aggregate* aggregate, size_t count, bool anyHit, const RayWriter& writeRays,
                         const HitReader& readHits)
    {
        if (count == 0)
            return;
        const AggregateKind& kind = RequireAggregateKind(type, *aggregate, "RayQuery");
        // Chunks of equal size (whole packets), so that the last is no sliver.
        const size_t chunks = (count + mMaxRaysPerChunk - 1) / mMaxRaysPerChunk;
        const size_t perChunk = std::min(mMaxRaysPerChunk, RoundUp((count + chunks - 1) / chunks, kRaysPerPacket));
        Reserve(perChunk);

        cl::Kernel& kernel = Renderer::QueryKernel(kind);
        kernel.setArg(0, type == Lumivex::Aggregate::Naive ? aggregate->GetNaiveTriangleTestBuffer(mContext->GetQueue())
                                                           : aggregate->GetTriangleTestBuffer());
        kernel.setArg(1, mRays);
        kernel.setArg(2, mHits);
        const cl_uint counts = kind.setStructureArguments(*aggregate, kernel, 3);
        kernel.setArg(counts, cl_int(aggregate->GetTriangleCount()));
        kernel.setArg(counts + 2, cl_int(anyHit ? 1 : 0));

        if (count <= kMaxCopiedRays && chunks == 1)
        {
            TraceCopied(kernel, counts + 1, count, writeRays, readHits);
            return;
        }
        for (size_t first = 0; first < count; first += perChunk)
            TraceMapped(kernel, counts + 1, first, std::min(perChunk, count - first), writeRays, readHits);
    }

    void RayQuery::TraceMapped(cl::Kernel& kernel, cl_uint countArgument, size_t first, size_t count,
                               const RayWriter& writeRays, const HitReader& readHits)
    {
        cl::CommandQueue& queue = mContext->GetQueue();
        BufferMapping rayRecords(queue, mRays, CL_MAP_WRITE_INVALIDATE_REGION, count * sizeof(RayRecord));
        auto* rays = static_cast<RayRecord*>(rayRecords.Get());
        Share(first, count, [&](size_t from, size_t n, size_t offset) { writeRays(from, n, rays + offset); });
        rayRecords.Unmap();
        Launch(kernel, countArgument, count);
        BufferMapping hitRecords(queue, mHits, CL_MAP_READ, count * sizeof(QueryHitRecord));
        const auto* hits = static_cast<const QueryHitRecord*>(hitRecords.Get());
        Share(first, count, [&](size_t from, size_t n, size_t offset) { readHits(from, n, hits + offset); });
        hitRecords.Unmap();
    }

    void RayQuery::TraceCopied(cl::Kernel& kernel, cl_uint countArgument, size_t count, const RayWriter& writeRays,
                               const HitReader& readHits)
    {
        cl::CommandQueue& queue = mContext->GetQueue();
        mCopiedRays.resize(std::max(count, mCopiedRays.size()));
        mCopiedHits.resize(std::max(count, mCopiedHits.size()));
        writeRays(0, count, mCopiedRays.data());
        queue.enqueueWriteBuffer(mRays, CL_TRUE, 0, count * sizeof(RayRecord), mCopiedRays.data());
        Launch(kernel, countArgument, count);
        queue.enqueueReadBuffer(mHits, CL_TRUE, 0, count * sizeof(QueryHitRecord), mCopiedHits.data());
        readHits(0, count, mCopiedHits.data());
    }

    void RayQuery::Trace(int type, Aggregate* aggregate, const RayRecord* rays, QueryHitRecord* hits, size_t count,
                         bool anyHit)
    {
        Trace(
            type, aggregate, count, anyHit,
            [rays](size_t first, size_t n, RayRecord* records) { std::copy(rays + first, rays + first + n, records); },
            [hits](size_t first, size_t n, const QueryHitRecord* records) {
                std::copy(records, records + n, hits + first);
            });
    }
}
