// Exported ray queries: the caller's rays in, one hit per ray out.

#include "Lumivex/Lumivex.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Interface/ArgumentChecks.h"
#include "Lumivex/Queries/RayQuery.h"
#include "Lumivex/Scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lumivex
{
    namespace
    {
        // Larger than any distance a search reaches: a ray with this near
        // distance hits nothing.
        constexpr float kNoSearch = 3e38f;

        void CheckArguments(const char* call, const Aggregate* aggregate, const void* rays, const void* out, int count)
        {
            const std::string name = std::string("RayQuery::") + call;
            if (count < 0)
                throw std::invalid_argument(name + ": count is " + std::to_string(count) + "; it cannot be negative");
            if (count > 0 && (rays == nullptr || out == nullptr))
                throw std::invalid_argument(name + ": rays and results must not be null when count is " +
                                            std::to_string(count));
            LumivexCore::RequireObject(aggregate, name.c_str(), "the aggregate");
        }

        // Origin and direction of each ray; the query kernels read no differentials.
        void WriteDeviceRays(const Ray* rays, size_t count, LumivexCore::RayRecord* records)
        {
            for (size_t i = 0; i < count; ++i)
            {
                const Ray& ray = rays[i];
                // A ray whose far limit is not beyond its near one (or not a
                // number) hits nothing; the kernels would search it without a limit.
                const bool searched = ray.farDistance > ray.nearDistance;
                records[i].origin = {ray.origin[0], ray.origin[1], ray.origin[2],
                                     searched ? ray.nearDistance : kNoSearch};
                records[i].direction = {ray.direction[0], ray.direction[1], ray.direction[2],
                                        searched ? ray.farDistance : 0.0f};
            }
        }

        // Traces through the aggregate (type and internal object), handing the
        // hits to readHits range by range, several ranges at once; false when
        // there is no internal object (a type that is never traced), so that
        // nothing is hit.
        bool Trace(LumivexCore::RayQuery& query, int type, LumivexCore::Aggregate* aggregate, const Ray* rays,
                   int count, bool anyHit, const LumivexCore::RayQuery::HitReader& readHits)
        {
            if (aggregate == nullptr)
                return false;
            query.Trace(
                type, aggregate, size_t(count), anyHit,
                [rays](size_t first, size_t n, LumivexCore::RayRecord* records) {
                    WriteDeviceRays(rays + first, n, records);
                },
                readHits);
            return true;
        }
    }

    RayQuery::RayQuery() : mQuery(new LumivexCore::RayQuery(&LumivexCore::Context::Require("RayQuery"))) {}

    RayQuery::~RayQuery() { delete mQuery; }

    void RayQuery::Intersect(Aggregate* aggregate, const Ray* rays, Hit* hits, int count)
    {
        CheckArguments("Intersect", aggregate, rays, hits, count);
        // Scene triangle numbers to (node, triangle within the node): nodes
        // hold consecutive ranges in creation order.
        const LumivexCore::Scene* scene = aggregate->mAggregate ? aggregate->mAggregate->GetScene() : nullptr;
        std::vector<int> firstTriangles;
        if (scene != nullptr)
            for (int node = 0; node < scene->GetNodeCount(); ++node)
                firstTriangles.push_back(scene->GetNodeFirstTriangle(node));
        const Hit miss = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f, -1, -1, -1};
        auto readHits = [&](size_t first, size_t n, const LumivexCore::QueryHitRecord* records) {
            for (size_t i = 0; i < n; ++i)
            {
                const LumivexCore::QueryHitRecord& record = records[i];
                Hit& hit = hits[first + i];
                if (record.triangle < 0)
                {
                    hit = miss;
                    continue;
                }
                // The last node starting at or before the triangle (an empty
                // node starts where the next one does, so it is never the last such).
                const int node = int(std::upper_bound(firstTriangles.begin(), firstTriangles.end(), record.triangle) -
                                     firstTriangles.begin()) - 1;
                // The kernels report the weights of corners 0 and 1; callers
                // get those of corners 1 and 2.
                hit = {record.t, record.v, 1.0f - record.u - record.v, record.triangle - firstTriangles[size_t(node)],
                       node, record.instance};
            }
        };
        if (!Trace(*mQuery, aggregate->mType, aggregate->mAggregate, rays, count, false, readHits))
            std::fill(hits, hits + count, miss);
    }

    void RayQuery::Occluded(Aggregate* aggregate, const Ray* rays, bool* occluded, int count)
    {
        CheckArguments("Occluded", aggregate, rays, occluded, count);
        auto readHits = [occluded](size_t first, size_t n, const LumivexCore::QueryHitRecord* records) {
            for (size_t i = 0; i < n; ++i)
                occluded[first + i] = records[i].triangle >= 0;
        };
        if (!Trace(*mQuery, aggregate->mType, aggregate->mAggregate, rays, count, true, readHits))
            std::fill(occluded, occluded + count, false);
    }
}
