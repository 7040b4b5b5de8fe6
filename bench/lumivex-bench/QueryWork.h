#pragma once

// The work counts of ray queries: the exported RayQuery hands back hits only,
// so the counts come from the library's internal query, in the statistics
// build, through a BVH of the same configuration over the same triangles.

#include "bench/lumivex-bench/EmbreeReference.h"
#include "bench/lumivex-bench/WorkPerRay.h"
#include "tools/common/ModelLoader.h"

#include <memory>
#include <string>
#include <vector>

namespace LumivexCore
{
    class Aggregate;
    class Context;
    class Node;
    class RayQuery;
    class Scene;
}

namespace LumivexBench
{
    class QueryWork
    {
    public:
        // Builds the model's BVH with configPath (the Bounding kind's).
        QueryWork(LumivexCore::Context* context, const LumivexTools::LoadedModel& model, const std::string& configPath);
        ~QueryWork();
        QueryWork(const QueryWork&) = delete;
        QueryWork& operator=(const QueryWork&) = delete;

        // One untimed query of the rays (anyHit: stopping at the first hit, as
        // occlusion does) and the mean of its counts.
        WorkPerRay Count(const std::vector<LimitedRay>& rays, bool anyHit);

    private:
        LumivexCore::Context* mContext;
        std::unique_ptr<LumivexCore::Scene> mScene;
        std::unique_ptr<LumivexCore::Node> mNode;
        std::unique_ptr<LumivexCore::Aggregate> mAggregate;
        std::unique_ptr<LumivexCore::RayQuery> mQuery;
    };
}
