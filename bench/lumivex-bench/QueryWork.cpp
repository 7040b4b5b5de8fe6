/*
 * Measures how many nodes, leaves and triangle tests a ray query costs on average. The constructor
 * builds a private scene with a single static node and a hierarchy over it, using the library's
 * internal classes. Count then switches work counting on, traces one batch, switches it off and
 * averages the counters that come back in the hit records.
 */
#include "bench/lumivex-bench/QueryWork.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Queries/RayQuery.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "bench/lumivex-bench/QuietStdout.h"
#include "tools/common/TriangleRecords.h"

namespace LumivexBench
{
    QueryWork::QueryWork(LumivexCore::Context* context, const LumivexTools::LoadedModel& model,
                         const std::string& configPath)
        : mContext(context)
    {
        QuietStdout quiet; // the library's allocation and build lines
        // Three slots per triangle, so 1000 triangles take 3000; scene, node and data upload must
        // all use the same number.
        const int slots = 3 * int(model.triangles.size());
        mScene = std::make_unique<LumivexCore::Scene>(context, slots);
        mNode = std::make_unique<LumivexCore::Node>(mScene.get(), slots, Lumivex::Node::Static);
        const std::vector<float> records = LumivexTools::ToTriangleRecords(model, {});
        mNode->SetData(records.data(), slots);
        // The factory returns a raw pointer, which the unique_ptr takes over.
        mAggregate.reset(
            LumivexCore::CreateAggregate(Lumivex::Aggregate::Bounding, context, mScene.get(), configPath.c_str()));
        mQuery = std::make_unique<LumivexCore::RayQuery>(context);
    }

    // Defined here because the header only forward-declares the member classes, and unique_ptr
    // needs the complete types to delete them.
    QueryWork::~QueryWork() = default;

    WorkPerRay QueryWork::Count(const std::vector<LimitedRay>& rays, bool anyHit)
    {
        WorkPerRay work;
        // Returns zero counts, which also avoids dividing by zero below.
        if (rays.empty())
            return work;
        std::vector<LumivexCore::RayRecord> records(rays.size());
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const LimitedRay& ray = rays[i];
            // The fourth components carry the search limits: near with the origin, far with the
            // direction.
            records[i].origin = {ray.origin.x, ray.origin.y, ray.origin.z, ray.nearDistance};
            records[i].direction = {ray.direction.x, ray.direction.y, ray.direction.z, ray.farDistance};
        }
        std::vector<LumivexCore::QueryHitRecord> hits(rays.size());
        {
            QuietStdout quiet; // the statistics build's log, the first time
            LumivexCore::Renderer::CountWork(*mContext, true);
        }
        mQuery->Trace(Lumivex::Aggregate::Bounding, mAggregate.get(), records.data(), hits.data(), rays.size(),
                      anyHit);
        // Switched off right after the trace, so that counting covers this query alone.
        LumivexCore::Renderer::CountWork(*mContext, false);
        for (const LumivexCore::QueryHitRecord& hit : hits)
        {
            // The counters travel in the hit record's unused fields, in the order nodes, leaves,
            // tests.
            work.nodes += hit.unused[0];
            work.leaves += hit.unused[1];
            work.tests += hit.unused[2];
        }
        const double count = double(rays.size());
        // Turns the sums into means per ray: 12,000 nodes over 1000 rays become 12.
        work.nodes /= count;
        work.leaves /= count;
        work.tests /= count;
        return work;
    }
}
