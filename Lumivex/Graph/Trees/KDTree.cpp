// Top-down SAH build of the KD-tree.

#include "Lumivex/Graph/Trees/KDTree.h"
#include "Lumivex/Graph/Trees/KDTreeEdges.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Config/Config.h"

#include "Lumivex/Context/ParallelChunks.h"
#include "Lumivex/Context/ProcessorThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

namespace LumivexCore
{
    using namespace KDEdge;

    namespace
    {
        // Both children of a node at least this large: the above one gets a
        // thread of its own when one is free.
        constexpr size_t kParallelThreshold = 16384;

        // Edges per thread in the passes over the root's edges (making them,
        // sweeping them, listing the children's triangles).
        constexpr size_t kParallelPass = size_t(1) << 16;

        // Runs body(chunk, first, last) over [0, count): a plain call for one
        // chunk, which is nearly every node (RunChunks would wrap the body in
        // a std::function and keep a failure list per node), else RunChunks.
        template <typename Body>
        void OverChunks(size_t count, size_t chunks, const Body& body)
        {
            if (chunks == 1)
                body(size_t(0), size_t(0), count);
            else
                RunChunks(count, chunks, body);
        }
    }

    // Edge array shared by every node one thread builds: 2n edges for its n
    // triangles, along the axis last swept, which is the split's when there is
    // one; the threads still free for subtrees of their own.
    struct KDTree::Build
    {
        const std::vector<AABB>& boxes;
        // Per axis and triangle, its start and end edge without the triangle
        // number, in one word: read by every thread, 8 bytes a triangle where
        // a box takes 32.
        std::shared_ptr<const std::vector<uint64_t>> ends;
        std::vector<SplitEdge> edges;
        std::shared_ptr<std::atomic<int>> spareThreads;

        Build(const std::vector<AABB>& triangleBoxes, std::shared_ptr<const std::vector<uint64_t>> axisEnds,
              size_t triangles, std::shared_ptr<std::atomic<int>> spare)
            : boxes(triangleBoxes), ends(std::move(axisEnds)), edges(2 * triangles), spareThreads(std::move(spare))
        {
        }

        bool TakeThread() { return TakeSpareThread(*spareThreads); }

        // Ranges for a pass over the root's edges: one more than the spare
        // threads taken for it (GiveBack returns them). Only the root's: it
        // is built before any subtree wants a thread, and a pass holding
        // threads below it could keep a subtree from getting one.
        size_t TakeChunks(size_t items, bool root)
        {
            size_t chunks = 1;
            while (root && items >= kParallelPass * (chunks + 1) && TakeThread())
                ++chunks;
            return chunks;
        }
        void GiveBack(size_t chunks)
        {
            if (chunks > 1) // the counter's cache line is every thread's: untouched per node
                spareThreads->fetch_add(int(chunks) - 1);
        }
    };

    KDTree::KDTree(const std::string& configPath, const std::vector<AABB>& triangleBoxes, unsigned threads)
        : mBounds(AABB::Empty())
    {
        if (triangleBoxes.empty())
            throw std::invalid_argument("KD-tree: cannot build over zero triangles (" + configPath + ")");
        ReadConfig(configPath);
        ConsolePrintf("Building KD-Tree using SAH algorithm...\n");
        const auto startTime = std::chrono::steady_clock::now();

        // Automatic depth limit: 8 + 1.3 log2(n), with 1.3 as a single-precision constant
        const size_t n = triangleBoxes.size();
        if (mMaxDepth == 0)
            mMaxDepth = 8 + static_cast<uint32_t>(static_cast<double>(1.3f) * std::log2(static_cast<double>(n)));

        for (const AABB& box : triangleBoxes)
            mBounds.Unite(box);

        {
            auto ends = std::make_shared<std::vector<uint64_t>>(3 * n);
            RunChunks(n, ChunksFor(n, 65536, threads), [&](size_t, size_t first, size_t last) {
                for (int axis = 0; axis < 3; ++axis)
                    for (size_t i = first; i < last; ++i)
                        (*ends)[axis * n + i] = PackEnds(triangleBoxes[i].mMin[axis], triangleBoxes[i].mMax[axis]);
            });
            Build build(triangleBoxes, ends, n,
                        std::make_shared<std::atomic<int>>(int(threads > 0 ? threads : ProcessorThreads()) - 1));
            std::vector<int32_t> all(n);
            for (size_t i = 0; i < n; ++i)
                all[i] = static_cast<int32_t>(i);
            Output out;
            BuildNode(build, out, 0, all, mBounds, 0, 0);
            mNodes = std::move(out.nodes);
            mIndices = std::move(out.indices);
        }

        const auto endTime = std::chrono::steady_clock::now();
        const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(endTime - startTime).count();
        ConsolePrintf("Time elapsed: %lld ms\n", elapsed);
        ConsolePrintf("Statistics:\n");
        ConsolePrintf("\tTotal number of primitives: %llu\n", static_cast<unsigned long long>(mIndices.size()));
        ConsolePrintf("\tTotal number of nodes: %llu\n", static_cast<unsigned long long>(mNodes.size()));
    }

    void KDTree::ReadConfig(const std::string& configPath)
    {
        const Config config(configPath);
        mMaxPrimsInNode = uint32_t(config.GetIntInRange("KDTree.MaxPrimsInNode", 1, kLargestLeaf));
        mMaxDepth = uint32_t(config.GetIntInRange("KDTree.MaxRecursionDepth", 0, kDeepestLimit));
        // Traversal may cost nothing, but the intersection cost starts at 1: at 0 the areas and
        // triangle counts would drop out of the split cost.
        mTraversalCost = uint32_t(config.GetIntInRange("KDTree.SAH.TraversalCost", 0, kHighestCost));
        mIntersectCost = uint32_t(config.GetIntInRange("KDTree.SAH.IntersectCost", 1, kHighestCost));
        // A bonus within 0 and 1 keeps the factor 1 - bonus in FindSplit from going negative.
        mEmptyBonus = config.GetFloatInRange("KDTree.SAH.EmptyBonus", 0.0f, 1.0f);
    }

    void KDTree::BuildNode(Build& build, Output& out, uint64_t slot, const std::vector<int32_t>& triangles,
                           const AABB& box, uint32_t depth, uint32_t badRefines) const
    {
        if (slot != out.nodes.size())
        {
            ConsolePrintf("Error: Something strange happened in KdTree builder\n");
            return;
        }
        out.nodes.push_back({});

        // Small enough or deep enough: a leaf
        const uint32_t count = static_cast<uint32_t>(triangles.size());
        if (count <= mMaxPrimsInNode || depth > mMaxDepth)
        {
            MakeLeaf(out, slot, triangles);
            return;
        }

        // Best split; a split worse than no split counts as a bad refine
        const bool root = depth == 0;
        const SplitChoice best = FindSplit(build, triangles, box, root);
        const float oldCost = static_cast<float>(mIntersectCost * count);
        if (best.cost > oldCost)
            ++badRefines;
        if (best.axis == -1 || badRefines == 3 || (best.cost > 4.0f * oldCost && count < mMaxPrimsInNode))
        {
            MakeLeaf(out, slot, triangles);
            return;
        }

        // The plane's bits are those of the box end it came from (-0 stays -0).
        const std::vector<SplitEdge>& edges = build.edges;
        const SplitEdge splitEdge = edges[best.offset];
        const AABB& splitBox = build.boxes[TriangleOf(splitEdge)];
        const float position =
            TypeOf(splitEdge) == kStart ? splitBox.mMin[best.axis] : splitBox.mMax[best.axis];
        // Distribute the triangles: a straddling one goes to both sides.
        std::vector<int32_t> below(best.belowCount + 1);
        std::vector<int32_t> above(best.aboveCount + 1);
        const size_t split = size_t(best.offset);
        const size_t chunks = build.TakeChunks(2 * size_t(count), root);
        if (chunks == 1)
        {
            // Without branches: every edge's triangle goes to the next slot,
            // which only a start (an end) takes; the last slot is scratch.
            size_t listed = 0;
            for (size_t i = 0; i < split; ++i)
            {
                below[listed] = TriangleOf(edges[i]);
                listed += TypeOf(edges[i]) == kStart;
            }
            listed = 0;
            for (size_t i = split + 1; i < 2 * size_t(count); ++i)
            {
                above[listed] = TriangleOf(edges[i]);
                listed += TypeOf(edges[i]) == kEnd;
            }
        }
        else
        {
            // Starts before the plane go below and ends after it above, each
            // range of edges listing its own where the ranges before it end.
            std::vector<size_t> belowFrom(chunks), aboveFrom(chunks);
            RunChunks(2 * size_t(count), chunks, [&](size_t chunk, size_t first, size_t last) {
                for (size_t i = first; i < last; ++i)
                {
                    belowFrom[chunk] += i < split && TypeOf(edges[i]) == kStart;
                    aboveFrom[chunk] += i > split && TypeOf(edges[i]) == kEnd;
                }
            });
            size_t belowListed = 0, aboveListed = 0;
            for (size_t chunk = 0; chunk < chunks; ++chunk)
            {
                std::swap(belowFrom[chunk], belowListed);
                belowListed += belowFrom[chunk];
                std::swap(aboveFrom[chunk], aboveListed);
                aboveListed += aboveFrom[chunk];
            }
            RunChunks(2 * size_t(count), chunks, [&](size_t chunk, size_t first, size_t last) {
                size_t listed = belowFrom[chunk];
                for (size_t i = first; i < std::min(last, split); ++i)
                    if (TypeOf(edges[i]) == kStart)
                        below[listed++] = TriangleOf(edges[i]);
                listed = aboveFrom[chunk];
                for (size_t i = std::max(first, split + 1); i < last; ++i)
                    if (TypeOf(edges[i]) == kEnd)
                        above[listed++] = TriangleOf(edges[i]);
            });
        }
        build.GiveBack(chunks);
        below.pop_back();
        above.pop_back();
        AABB belowBox = box;
        AABB aboveBox = box;
        belowBox.mMax[best.axis] = position;
        aboveBox.mMin[best.axis] = position;

        if (std::min(below.size(), above.size()) >= kParallelThreshold && build.TakeThread())
        {
            BuildChildrenApart(build, out, slot, below, belowBox, above, aboveBox, depth, badRefines, best.axis,
                               position);
            return;
        }
        BuildNode(build, out, slot + 1, below, belowBox, depth + 1, badRefines);
        const uint64_t aboveSlot = out.nodes.size();
        out.nodes[slot].mSplitPosition = position;
        out.nodes[slot].mFlags = static_cast<uint32_t>(best.axis) | static_cast<uint32_t>(aboveSlot << 2);
        BuildNode(build, out, aboveSlot, above, aboveBox, depth + 1, badRefines);
    }

    void KDTree::BuildChildrenApart(Build& build, Output& out, uint64_t slot, const std::vector<int32_t>& below,
                                    const AABB& belowBox, const std::vector<int32_t>& above, const AABB& aboveBox,
                                    uint32_t depth, uint32_t badRefines, int axis, float position) const
    {
        Output aboveOut;
        RunBeside(
            [&] {
                Build own(build.boxes, build.ends, above.size(), build.spareThreads);
                BuildNode(own, aboveOut, 0, above, aboveBox, depth + 1, badRefines);
            },
            [&] { BuildNode(build, out, slot + 1, below, belowBox, depth + 1, badRefines); }, *build.spareThreads);

        // The above child's slot and entries follow the below child's, as
        // when one thread builds both in turn.
        const uint64_t aboveSlot = out.nodes.size();
        const int32_t firstEntry = static_cast<int32_t>(out.indices.size());
        out.nodes[slot].mSplitPosition = position;
        out.nodes[slot].mFlags = static_cast<uint32_t>(axis) | static_cast<uint32_t>(aboveSlot << 2);
        for (KDNode& node : aboveOut.nodes)
        {
            if (!node.IsLeaf())
                node.mFlags += static_cast<uint32_t>(aboveSlot << 2);
            else if (node.EntryCount() > 0)
                node.mFirstIndex += firstEntry;
        }
        out.nodes.insert(out.nodes.end(), aboveOut.nodes.begin(), aboveOut.nodes.end());
        out.indices.insert(out.indices.end(), aboveOut.indices.begin(), aboveOut.indices.end());
    }

    KDTree::SplitChoice KDTree::FindSplit(Build& build, const std::vector<int32_t>& triangles, const AABB& box,
                                          bool root) const
    {
        SplitChoice best{std::numeric_limits<float>::infinity(), -1, -1, 0, 0};
        const size_t count = triangles.size();
        const float4 d = box.mMax - box.mMin;
        const float invArea = 1.0f / box.SurfaceArea();
        const float traversalCost = static_cast<float>(mTraversalCost);
        const float intersectCost = static_cast<float>(mIntersectCost);
        int axis = box.LargestAxis();

        std::vector<SplitEdge>& edges = build.edges;
        for (int retries = 0; retries < 3 && best.axis == -1; ++retries, axis = (axis + 1) % 3)
        {
            // Edges of the node's triangles along this axis, starts before ends at equal positions
            const uint64_t* ends = build.ends->data() + axis * build.boxes.size();
            size_t chunks = build.TakeChunks(2 * count, root);
            OverChunks(count, chunks, [&](size_t, size_t first, size_t last) {
                for (size_t j = first; j < last; ++j)
                {
                    const uint64_t both = ends[triangles[j]];
                    edges[2 * j] = StartOf(both, triangles[j]);
                    edges[2 * j + 1] = EndOf(both, triangles[j]);
                }
            });
            build.GiveBack(chunks);
            SortEdges(edges.data(), edges.data() + 2 * count, *build.spareThreads);

            // Sweep the candidate planes strictly inside the node box
            const int other0 = (axis + 1) % 3;
            const int other1 = (axis + 2) % 3;
            const float crossArea = d[other0] * d[other1];
            const float crossPerimeter = d[other0] + d[other1];
            const float low = box.mMin[axis];
            const float high = box.mMax[axis];
            const float emptyBonus = mEmptyBonus;
            const SplitEdge* sorted = edges.data();
            // The cheapest plane among edges [first, last), the first of
            // equals, with `below` starts before first and `above` ends from
            // first on. Signed counts: their conversion to float is one
            // instruction.
            auto sweep = [=](size_t first, size_t last, int64_t below, int64_t above) {
                SplitChoice found{std::numeric_limits<float>::infinity(), -1, -1, 0, 0};
                for (size_t i = first; i < last; ++i)
                {
                    const Type type = TypeOf(sorted[i]);
                    const float position = PositionOf(sorted[i]);
                    if (type == kEnd)
                        --above;
                    if (low < position && position < high)
                    {
                        const float belowArea = 2.0f * (crossArea + (position - low) * crossPerimeter);
                        const float aboveArea = 2.0f * (crossArea + (high - position) * crossPerimeter);
                        // Not the BVH's SAHCost: this one weighs the configured
                        // traversal and intersection costs, rewards an empty side,
                        // and scales by the reciprocal of the node's area; written
                        // as one, the rounding and so the trees would change.
                        const float bonus = (below == 0 || above == 0) ? emptyBonus : 0.0f;
                        const float cost = traversalCost + intersectCost * (1.0f - bonus) *
                                                               (belowArea * invArea * static_cast<float>(below) +
                                                                aboveArea * invArea * static_cast<float>(above));
                        if (cost < found.cost)
                            found = {cost, axis, static_cast<int64_t>(i), size_t(below), size_t(above)};
                    }
                    if (type == kStart)
                        ++below;
                }
                return found;
            };
            chunks = build.TakeChunks(2 * count, root);
            if (chunks == 1)
            {
                best = sweep(0, 2 * count, 0, int64_t(count));
                continue;
            }
            // In ranges: each starts from the counts of the ranges before it,
            // and the first range holding the lowest cost wins, as in one sweep.
            std::vector<int64_t> starts(chunks), endings(chunks);
            RunChunks(2 * count, chunks, [&](size_t chunk, size_t first, size_t last) {
                for (size_t i = first; i < last; ++i)
                    starts[chunk] += TypeOf(edges[i]) == kStart;
                endings[chunk] = int64_t(last - first) - starts[chunk];
            });
            std::vector<SplitChoice> found(chunks);
            RunChunks(2 * count, chunks, [&](size_t chunk, size_t first, size_t last) {
                int64_t below = 0, above = int64_t(count);
                for (size_t c = 0; c < chunk; ++c)
                {
                    below += starts[c];
                    above -= endings[c];
                }
                found[chunk] = sweep(first, last, below, above);
            });
            build.GiveBack(chunks);
            for (const SplitChoice& choice : found)
                if (choice.cost < best.cost)
                    best = choice;
        }
        return best;
    }

    void KDTree::MakeLeaf(Output& out, uint64_t slot, const std::vector<int32_t>& triangles)
    {
        const uint32_t count = static_cast<uint32_t>(triangles.size());
        const size_t first = out.indices.size();
        out.indices.insert(out.indices.end(), triangles.begin(), triangles.end());
        out.nodes[slot].mFirstIndex = count > 0 ? static_cast<int32_t>(first) : 0;
        out.nodes[slot].mFlags = KDNode::kLeafAxis | (count << 2);
    }
}
