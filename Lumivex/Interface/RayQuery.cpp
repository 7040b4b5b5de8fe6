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

        std::vector<LumivexCore::RayRecord> DeviceRays(const Ray* rays, int count)
        {
            std::vector<LumivexCore::RayRecord> records(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
            {
                const Ray& ray = rays[i];
                // A ray whose far limit is not beyond its near one (or not a
                // number) hits nothing; the kernels would search it without a limit.
                const bool searched = ray.farDistance > ray.nearDistance;
                records[size_t(i)].origin = {ray.origin[0], ray.origin[1], ray.origin[2],
                                             searched ? ray.nearDistance : kNoSearch};
                records[size_t(i)].direction = {ray.direction[0], ray.direction[1], ray.direction[2],
                                                searched ? ray.farDistance : 0.0f};
            }
            return records;
        }
    }

    void RayQuery::Trace(Aggregate* aggregate, const Ray* rays, int count, bool anyHit,
                         LumivexCore::QueryHitRecord* records)
    {
        for (int i = 0; i < count; ++i)
            records[i].triangle = -1; // an aggregate of a type that is never traced hits nothing
        if (aggregate->mAggregate != nullptr)
            mQuery->Trace(aggregate->mType, aggregate->mAggregate, DeviceRays(rays, count).data(), records,
                          size_t(count), anyHit);
    }

    RayQuery::RayQuery() : mQuery(new LumivexCore::RayQuery(&LumivexCore::Context::Require("RayQuery"))) {}

    RayQuery::~RayQuery() { delete mQuery; }

    void RayQuery::Intersect(Aggregate* aggregate, const Ray* rays, Hit* hits, int count)
    {
        CheckArguments("Intersect", aggregate, rays, hits, count);
        std::vector<LumivexCore::QueryHitRecord> records(static_cast<size_t>(count));
        Trace(aggregate, rays, count, false, records.data());

        // Scene triangle numbers to (node, triangle within the node): nodes
        // hold consecutive ranges in creation order.
        const LumivexCore::Scene* scene = aggregate->mAggregate ? aggregate->mAggregate->GetScene() : nullptr;
        std::vector<int> firstTriangles;
        if (scene != nullptr)
            for (int node = 0; node < scene->GetNodeCount(); ++node)
                firstTriangles.push_back(scene->GetNodeFirstTriangle(node));
        for (int i = 0; i < count; ++i)
        {
            const LumivexCore::QueryHitRecord& record = records[size_t(i)];
            Hit& hit = hits[i];
            if (record.triangle < 0)
            {
                hit = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f, -1, -1, -1};
                continue;
            }
            // The last node starting at or before the triangle (an empty node
            // starts where the next one does, so it is never the last such).
            const int node = int(std::upper_bound(firstTriangles.begin(), firstTriangles.end(), record.triangle) -
                                 firstTriangles.begin()) - 1;
            // The kernels report the weights of corners 0 and 1; callers get
            // those of corners 1 and 2.
            hit = {record.t, record.v, 1.0f - record.u - record.v, record.triangle - firstTriangles[size_t(node)],
                   node, record.instance};
        }
    }

    void RayQuery::Occluded(Aggregate* aggregate, const Ray* rays, bool* occluded, int count)
    {
        CheckArguments("Occluded", aggregate, rays, occluded, count);
        std::vector<LumivexCore::QueryHitRecord> records(static_cast<size_t>(count));
        Trace(aggregate, rays, count, true, records.data());
        for (int i = 0; i < count; ++i)
            occluded[i] = records[size_t(i)].triangle >= 0;
    }
}
