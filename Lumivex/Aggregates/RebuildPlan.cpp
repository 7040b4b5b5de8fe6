/*
 * Walks the scene nodes once, extending the last run while the next rebuilt node continues it and
 * opening a new run otherwise.
 */
#include "Lumivex/Aggregates/RebuildPlan.h"

namespace LumivexCore
{
    RebuildPlan PlanRebuilds(const std::vector<RefreshNode>& nodes)
    {
        RebuildPlan plan;
        for (uint32_t j = 0; j < uint32_t(nodes.size()); ++j)
        {
            const RefreshNode& node = nodes[j];
            if (!node.dynamic || node.triangles == 0)
                continue;
            // Both numbers must continue: a skipped node between two Dynamic ones ends the run
            // even if their triangles are adjacent, since node 2 is not 0 + 1.
            const bool follows = !plan.runs.empty() &&
                                 j == plan.runs.back().firstNode + plan.runs.back().nodeCount &&
                                 node.firstTriangle == plan.runs.back().firstTriangle +
                                                           int64_t(plan.runs.back().triangleCount);
            // Starts with zero counts because the lines below add the first node as well.
            if (!follows)
                plan.runs.push_back(RebuildRun{j, 0, node.firstTriangle, 0});
            plan.runs.back().nodeCount += 1;
            plan.runs.back().triangleCount += node.triangles;
            plan.nodes.push_back(j);
            plan.runOfNode.push_back(plan.runs.size() - 1);
            plan.triangles += node.triangles;
        }
        return plan;
    }
}
