#pragma once

// Rays of the caller's own, traced through any aggregate by the "Query<Kind>"
// kernels of the trace program: uploads the rays, launches the kernel of the
// aggregate's kind, waits, and reads one QueryHitRecord per ray back. The
// device buffers grow with the largest batch and are kept for the next.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Queries/QueryHitRecord.h"
#include "Lumivex/Rays/RayRecord.h"

#include <cstddef>

namespace LumivexCore
{
    class Aggregate;

    class RayQuery
    {
    public:
        // Builds the trace program when no Renderer has yet.
        explicit RayQuery(Context* context);

        // type is the aggregate's Lumivex::Aggregate::Type value (0 .. 3); an
        // aggregate of another kind raises std::logic_error (any can be
        // queried as Naive). With anyHit every ray stops at the first hit it
        // finds. Blocking.
        void Trace(int type, Aggregate* aggregate, const RayRecord* rays, QueryHitRecord* hits, size_t count,
                   bool anyHit);

    private:
        void Reserve(size_t count);

        Context* mContext;
        cl::Buffer mRays;
        cl::Buffer mHits;
        size_t mCapacity = 0;
    };
}
