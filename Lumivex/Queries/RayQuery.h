#pragma once

// Rays of the caller's own, traced through any aggregate by the "Query<Kind>"
// kernels of the trace program. A batch goes through the device in chunks of
// at most kMaxRaysPerChunk consecutive rays. For each chunk the host writes
// the ray records straight into the mapped device buffer and reads the hits
// straight out of it, both shared out over the processor's threads for a
// large chunk, so that no thread idles while the host prepares or takes apart
// a chunk; on a processor device the buffers are host memory and a mapping
// copies nothing. A small batch is written and read through host copies
// instead: two fewer round trips to the device than a mapping takes.
//
// Memory: the device buffers hold one chunk, 96 bytes a ray (a 64-byte ray
// record, a 32-byte hit record), at most 192 MiB; a small batch holds as much
// again in host copies, at most 384 KiB. Both grow with the largest batch
// traced and are kept for the next.

#include "Lumivex/Aggregates/RebuildThreads.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Queries/QueryHitRecord.h"
#include "Lumivex/Rays/RayRecord.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace LumivexCore
{
    class Aggregate;

    class RayQuery
    {
    public:
        // Writes the records of rays [first, first + count) of the batch into
        // records[0 .. count): origin and direction; the query kernels read no
        // differentials.
        using RayWriter = std::function<void(size_t first, size_t count, RayRecord* records)>;
        // Takes the hits of rays [first, first + count) from records[0 .. count).
        using HitReader = std::function<void(size_t first, size_t count, const QueryHitRecord* records)>;

        // A chunk's fixed costs (the round trips to the device, waking the
        // threads, the end of a launch where threads run out of work) fall to
        // a few percent near a million rays; a chunk of 2M holds a 1920 x 1080
        // frame's camera rays in one launch. 1280 x 960 camera rays traced in
        // one chunk rather than two were 15% faster on 15 threads.
        static constexpr size_t kMaxRaysPerChunk = size_t(1) << 21;
        // Batches of up to this many rays go through host copies.
        static constexpr size_t kMaxCopiedRays = 4096;

        // Builds the trace program when no Renderer has yet. maxRaysPerChunk > 0
        // (smaller chunks serve tests of chunk boundaries).
        explicit RayQuery(Context* context, size_t maxRaysPerChunk = kMaxRaysPerChunk);

        // type is the aggregate's Lumivex::Aggregate::Type value (0 .. 3); an
        // aggregate of another kind raises std::logic_error before any ray is
        // written (any can be queried as Naive). With anyHit every ray stops at
        // the first hit it finds. Each chunk's rays are written, traced and
        // its hits read before the next chunk's rays are written; writeRays
        // and readHits may be called on several threads at once, each call
        // with a range of rays of its own. Returns once every hit has been
        // read. On cl::Error the chunks before the failing one have been read.
        void Trace(int type, Aggregate* aggregate, size_t count, bool anyHit, const RayWriter& writeRays,
                   const HitReader& readHits);
        // The same from and into arrays of device records.
        void Trace(int type, Aggregate* aggregate, const RayRecord* rays, QueryHitRecord* hits, size_t count,
                   bool anyHit);

    private:
        // Device buffers for a chunk of `rays` rays.
        void Reserve(size_t rays);
        // Traces rays [first, first + count) through the mapped buffers.
        void TraceMapped(cl::Kernel& kernel, cl_uint countArgument, size_t first, size_t count,
                         const RayWriter& writeRays, const HitReader& readHits);
        // Traces a small batch through the host copies.
        void TraceCopied(cl::Kernel& kernel, cl_uint countArgument, size_t count, const RayWriter& writeRays,
                         const HitReader& readHits);
        void Launch(cl::Kernel& kernel, cl_uint countArgument, size_t rays);
        // Runs job(first, count, offset) over [first, first + count) in shares
        // on the helper threads and this one; offset is the share's distance
        // from first.
        void Share(size_t first, size_t count, const std::function<void(size_t, size_t, size_t)>& job);

        Context* mContext;
        size_t mMaxRaysPerChunk;
        bool mProcessorDevice;
        cl::Buffer mRays;
        cl::Buffer mHits;
        size_t mCapacity = 0;
        std::vector<RayRecord> mCopiedRays;
        std::vector<QueryHitRecord> mCopiedHits;
        RebuildThreads mThreads;
    };
}
