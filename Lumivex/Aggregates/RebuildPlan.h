#pragma once

// Which node trees a refresh of the two-level aggregate rebuilds: those of the
// Dynamic nodes with triangles, in node order, grouped into runs of nodes
// with consecutive numbers whose triangles follow one another. A run's
// triangles, index entries and node slots lie side by side, so its triangle
// test records and its index entries go to the device in one write each:
// every queued command costs a round trip to the device's threads (about
// 40 us with 15 of them), far more than its bytes. Knows nothing of the device.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LumivexCore
{
    // What a refresh reads of one scene node.
    struct RefreshNode
    {
        bool dynamic = false;
        int64_t firstTriangle = 0; // scene number of its first triangle
        uint32_t triangles = 0;    // none: the node has no tree to rebuild
    };

    struct RebuildRun
    {
        uint32_t firstNode = 0;
        uint32_t nodeCount = 0;
        int64_t firstTriangle = 0; // scene number of the first node's first triangle
        size_t triangleCount = 0;  // of all the run's nodes
    };

    struct RebuildPlan
    {
        std::vector<uint32_t> nodes;   // the nodes whose trees are rebuilt, in node order
        std::vector<size_t> runOfNode; // parallel to nodes: the run each belongs to
        std::vector<RebuildRun> runs;  // in node order
        uint64_t triangles = 0;        // of all those nodes
    };

    // The plan for the scene nodes, node i described by nodes[i].
    RebuildPlan PlanRebuilds(const std::vector<RefreshNode>& nodes);
}
