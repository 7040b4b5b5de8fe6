// Construction of a BVH: configuration, build records, the build of the
// chosen mode, and the depth-first flattening into FlatBVHNodes.

#include "Lumivex/Graph/Trees/BVHBuild.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Config/Config.h"
#include "Lumivex/Context/ParallelChunks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace LumivexCore
{
    namespace
    {
        // In the order of the SplitMode values: ReadConfig casts a position in this list to the
        // enum, and SplitModeName indexes it by the enum.
        const char* const kSplitModeNames[] = {"EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH", "HLBVH"};

        // Records per thread when they are made, nodes per thread when flattened.
        constexpr size_t kRecordsPerChunk = 65536;
        constexpr size_t kFlattenedPerChunk = 65536;

        // Boxes asked of a source at a time: few calls, and a batch that stays in the cache.
        constexpr size_t kBoxesPerBatch = 256;

        // The source holds a reference to the list, not a copy, so the list must stay alive and
        // filled until the last call of the source.
        BVH::BoxSource ListedBoxes(const std::vector<AABB>& boxes)
        {
            return [&boxes](size_t first, size_t last, AABB* out) {
                std::copy(boxes.begin() + std::ptrdiff_t(first), boxes.begin() + std::ptrdiff_t(last), out);
            };
        }

        // Child box in the node layout: (min.x, max.x, min.y, max.y).
        float4 BoxXY(const AABB& box) { return {box.mMin.x, box.mMax.x, box.mMin.y, box.mMax.y}; }
    }

    BVH::BVH(const std::string& configPath, const std::vector<AABB>& boxes, uint32_t count, int32_t primitiveBase,
             int32_t* externalIndices, int32_t indexCapacity, int32_t firstIndexSlot, int32_t nodeSlotOffset,
             bool isTopLevel, bool verbose)
        : BVH(configPath, boxes, count,
              {primitiveBase, externalIndices, indexCapacity, firstIndexSlot, nodeSlotOffset, isTopLevel, verbose})
    {
    }

    BVH::BVH(const std::string& configPath, const std::vector<AABB>& boxes, uint32_t count,
             const Parameters& parameters)
        : BVH(configPath, ListedBoxes(boxes), count, boxes.size(), parameters, nullptr)
    {
    }

    // Passing the list's address lets the main constructor empty it once the records are made; the
    // source is not called after that. If the build throws earlier, the caller's vector keeps its
    // boxes.
    BVH::BVH(const std::string& configPath, std::vector<AABB>&& boxes, uint32_t count, const Parameters& parameters)
        : BVH(configPath, ListedBoxes(boxes), count, boxes.size(), parameters, &boxes)
    {
    }

    // A source cannot tell how many boxes it has, so count also stands as the number available and
    // the check against it passes.
    BVH::BVH(const std::string& configPath, const BoxSource& boxes, uint32_t count, const Parameters& parameters)
        : BVH(configPath, boxes, count, count, parameters, nullptr)
    {
    }

    // The other constructors all end here. The order matters: arguments and configuration are
    // checked before the caller's index array is handed to the builder, and the boxes are released
    // only after the records have been made from them.
    BVH::BVH(const std::string& configPath, const BoxSource& boxes, uint32_t count, size_t available,
             const Parameters& parameters, std::vector<AABB>* releasedBoxes)
        : mBounds(AABB::Empty()), mIsTopLevel(parameters.isTopLevel), mVerbose(parameters.verbose)
    {
        // Refuse what cannot be built before anything is written
        if (count == 0)
            throw std::invalid_argument("BVH: cannot build over zero boxes (" + configPath + ")");
        if (count > available)
            throw std::invalid_argument("BVH: " + std::to_string(count) + " primitives requested but only " +
                                        std::to_string(available) + " boxes given");
        // The sum is taken in 64 bits so that a high slot plus count cannot wrap. With a capacity
        // of 100 and first slot 60, 40 entries fit exactly and 41 are refused.
        if (parameters.externalIndices != nullptr &&
            (parameters.firstIndexSlot < 0 ||
             int64_t(parameters.firstIndexSlot) + count > int64_t(parameters.indexCapacity)))
            throw std::invalid_argument("BVH: entries " + std::to_string(parameters.firstIndexSlot) + " .. " +
                                        std::to_string(int64_t(parameters.firstIndexSlot) + count - 1) +
                                        " do not fit an index array of " + std::to_string(parameters.indexCapacity) +
                                        " entries");
        ReadConfig(configPath, parameters.config);

        // The time reported at the end leaves out reading the configuration.
        const auto startTime = std::chrono::steady_clock::now();

        // Build records, on all threads for many; the bounds of each range
        // united in range order, as one pass would
        std::vector<PrimitiveInfo> records(count);
        const size_t chunks = ChunksFor(count, kRecordsPerChunk, parameters.threads);
        std::vector<AABB> chunkBounds(chunks, AABB::Empty());
        // Chunks write disjoint ranges of records and one chunkBounds entry each, so they need no
        // lock. The source is called from several threads at once and must allow that.
        RunChunks(count, chunks, [&](size_t chunk, size_t first, size_t last) {
            AABB bounds = AABB::Empty();
            AABB batch[kBoxesPerBatch];
            // A range of 600 boxes is fetched as 256, 256 and 88; the batch array lives on the
            // stack of the chunk's thread.
            for (size_t start = first; start < last; start += kBoxesPerBatch)
            {
                const size_t end = std::min(last, start + kBoxesPerBatch);
                boxes(start, end, batch);
                for (size_t i = start; i < end; ++i)
                {
                    const AABB& box = batch[i - start];
                    // The primitive number counts from the start of the whole list, not of the
                    // chunk: with a base of 1000, box 2 becomes 1002 whichever thread handles it.
                    records[i].Set(box, parameters.primitiveBase + static_cast<int32_t>(i));
                    bounds.Unite(box);
                }
            }
            chunkBounds[chunk] = bounds;
        });
        for (const AABB& bounds : chunkBounds)
            mBounds.Unite(bounds);
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        if (releasedBoxes != nullptr)
            std::vector<AABB>().swap(*releasedBoxes); // the records hold them now

        // Index array
        if (parameters.externalIndices != nullptr)
        {
            mExternalIndices = true;
            mIndices = parameters.externalIndices;
            mIndexCapacity = static_cast<uint32_t>(parameters.indexCapacity);
            // Starts at the first slot and grows by count after the build, ending one past the
            // last entry: slot 60 with 40 boxes gives 100.
            mIndexCount = static_cast<uint32_t>(parameters.firstIndexSlot);
        }
        else
        {
            mExternalIndices = false;
            mIndexStore = ZeroedHostBlock(size_t(count) * sizeof(int32_t));
            mIndices = static_cast<int32_t*>(mIndexStore.Get());
            mIndexCapacity = count;
            mIndexCount = 0;
        }

        // Build and flatten
        {
            // The builder gets the start slot both as a pointer and as a number, because
            // flattening copies a leaf's firstIndex as it is and adds no offset to it.
            Builder builder(mSplitMode, mMaxPrimsInNode, mBucketsCount, mIsTopLevel, records,
                            mIndices + mIndexCount, static_cast<int32_t>(mIndexCount), parameters.threads);
            uint64_t total = 0;
            const BVHBuildNode* root =
                mSplitMode == HLBVH ? builder.BuildLinear(total) : builder.BuildRecursive(total);
            // Freed before Flatten, which may allocate the node array, to keep the peak memory
            // down.
            std::vector<PrimitiveInfo>().swap(records); // the leaves hold what flattening needs
            // One thread makes ChunksFor return 1, and the single pass that follows does not read
            // subtreeNodes.
            Flatten(root, total, parameters, mSplitMode != HLBVH ? parameters.threads : 1);
        }
        mIndexCount += count;

        const auto endTime = std::chrono::steady_clock::now();
        if (mVerbose)
        {
            const long long elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(endTime - startTime).count();
            ConsolePrintf("Time elapsed: %lld ms\n", elapsed);
            ConsolePrintf("Statistics:\n");
            ConsolePrintf("\tTotal number of primitives: %u\n", mIndexCount);
            ConsolePrintf("\tTotal number of nodes: %llu\n", static_cast<unsigned long long>(mNodeCount));
        }
    }

    BVH::~BVH() = default;

    const char* BVH::SplitModeName(SplitMode mode) { return kSplitModeNames[mode]; }

    // A given configuration is used as it is, and configPath then serves only the error message.
    // The split mode is read first because it decides whether a bucket count is needed.
    void BVH::ReadConfig(const std::string& configPath, const Config* given)
    {
        std::unique_ptr<Config> read;
        if (given == nullptr)
            read = std::make_unique<Config>(configPath);
        const Config& config = given != nullptr ? *given : *read;
        const std::string mode = config.GetString("BVH.SplitMode");
        int found = -1;
        // The comparison is exact, so "sah" in lower case matches nothing and is refused below.
        for (int m = 0; m < 5 && found < 0; ++m)
            if (mode == kSplitModeNames[m])
                found = m;
        if (found < 0)
            throw std::runtime_error("BVH configuration \"" + configPath + "\": BVH.SplitMode \"" + mode +
                                     "\" names no split mode (EQUAL_COUNTS, MIDDLE, SAH, SPLIT_SAH or HLBVH, "
                                     "in quotes; Undefined means the file or the key is missing)" +
                                     config.Hint());
        mSplitMode = static_cast<SplitMode>(found);
        mMaxPrimsInNode = config.GetIntInRange("BVH.MaxPrimsInNode", 1, kLargestLeaf);
        const bool bins = mSplitMode == SAH || mSplitMode == SPLIT_SAH || mSplitMode == HLBVH;
        // EQUAL_COUNTS and MIDDLE do not look the key up, so a missing or bad bucket count cannot
        // fail their build.
        mBucketsCount = bins ? uint32_t(config.GetIntInRange("BVH.SAH.BucketCount", 2, kMostBuckets)) : 2u;
        if (mVerbose)
            ConsolePrintf("Building BVH using %s algorithm...\n", mode.c_str());
    }

    // Places the tree's nodes in depth-first order, in one pass or in pieces on several threads,
    // and sets mDepth and mNodeCount. Slots index mNodes from 0; nodeSlotOffset is added only to
    // the child slots stored in the nodes.
    void BVH::Flatten(const BVHBuildNode* root, uint64_t total, const Parameters& parameters, unsigned threads)
    {
        const int32_t nodeSlotOffset = parameters.nodeSlotOffset;
        if (parameters.externalNodes != nullptr)
        {
            // Checked before the first node is written, so an array that is too small is left
            // untouched.
            if (total > parameters.nodeCapacity)
                throw std::length_error("BVH: the tree has " + std::to_string(total) + " nodes; the node array holds " +
                                        std::to_string(parameters.nodeCapacity));
            mNodes = parameters.externalNodes;
        }
        else
        {
            mNodeStore = ZeroedHostBlock(size_t(total) * sizeof(FlatBVHNode));
            mNodes = static_cast<FlatBVHNode*>(mNodeStore.Get());
        }

        // A top-level tree's messages come in depth-first order, and a small
        // tree is not worth threads: one pass. Otherwise the nodes above
        // subtrees of a few thousand nodes are placed here, and those subtrees
        // on all threads; each node's slot follows from the node counts of
        // the subtrees before it, as in one depth-first pass.
        const size_t chunks = mIsTopLevel ? 1 : ChunksFor(size_t(total), kFlattenedPerChunk, threads);
        if (chunks == 1)
        {
            mDepth = FlattenSubtree(root, 0, total, 0, nodeSlotOffset);
            mNodeCount = total;
            return;
        }
        // The slots below are computed from subtreeNodes, so a root count that disagrees with
        // total is refused before any node is placed.
        if (root->subtreeNodes != total)
            throw std::logic_error("BVH: the root's subtree holds " + std::to_string(root->subtreeNodes) +
                                   " nodes of " + std::to_string(total));
        struct Subtree
        {
            const BVHBuildNode* node;
            uint64_t slot;
            uint32_t depth;
        };
        // Aims at eight or so pieces per chunk to even out the load: 400000 nodes in 6 chunks give
        // 400000 / 48, so subtrees of up to 8333 nodes stay whole.
        const uint64_t largest = std::max<uint64_t>(total / (8 * chunks), 1);
        std::vector<Subtree> subtrees;
        std::vector<Subtree> stack{{root, 0, 0}};
        while (!stack.empty())
        {
            const Subtree top = stack.back();
            stack.pop_back();
            const BVHBuildNode& node = *top.node;
            // A leaf has no children to descend into, so it is handed on whatever its subtree
            // count says.
            if (node.count != 0 || node.subtreeNodes <= largest)
            {
                subtrees.push_back(top);
                continue;
            }
            // The first child's subtree fills the slots right after the node: at slot 10 with 5
            // nodes in that subtree, it takes 11 to 15 and the second child gets 16.
            const uint64_t secondSlot = top.slot + 1 + node.children[0]->subtreeNodes;
            WriteInterior(node, mNodes[top.slot], secondSlot, nodeSlotOffset);
            stack.push_back({node.children[1], secondSlot, top.depth + 1});
            // Pushed last and so popped first, which lists the subtrees in slot order and gives
            // each chunk neighbouring slots.
            stack.push_back({node.children[0], top.slot + 1, top.depth + 1});
        }
        std::vector<uint32_t> deepest(chunks, 0);
        // Subtrees write separate slot ranges, and each chunk keeps its own maximum depth. A chunk
        // without subtrees leaves its 0, which cannot win the maximum.
        RunChunks(subtrees.size(), chunks, [&](size_t chunk, size_t first, size_t last) {
            for (size_t i = first; i < last; ++i)
            {
                const Subtree& subtree = subtrees[i];
                deepest[chunk] = std::max(deepest[chunk], FlattenSubtree(subtree.node, subtree.slot,
                                                                          subtree.slot + subtree.node->subtreeNodes,
                                                                          subtree.depth, nodeSlotOffset));
            }
        });
        // The interior nodes placed above need no depth of their own, since every path through
        // them ends in a leaf of one of the subtrees.
        mDepth = *std::max_element(deepest.begin(), deepest.end());
        mNodeCount = total;
    }

    // Writes all fields of an interior node, with the boxes of its children rather than its own.
    // secondSlot counts within this tree: slot 16 in a tree whose root sits at 500 is stored as
    // 516. The zero in mCount is what marks the node as interior.
    void BVH::WriteInterior(const BVHBuildNode& node, FlatBVHNode& flat, uint64_t secondSlot, int32_t nodeSlotOffset)
    {
        const AABB& first = node.children[0]->box;
        const AABB& second = node.children[1]->box;
        flat.mChild0XY = BoxXY(first);
        flat.mChild1XY = BoxXY(second);
        flat.mChildrenZ = {first.mMin.z, first.mMax.z, second.mMin.z, second.mMax.z};
        flat.mOffset = static_cast<int32_t>(secondSlot) + nodeSlotOffset;
        flat.mCount = 0;
        flat.mAxis = node.axis;
        flat.mUnused = 0;
    }

    // Writes only slots from firstSlot up to endSlot, so calls for separate ranges can run at the
    // same time. Depths count from the whole tree's root, hence rootDepth. Throws std::logic_error
    // when the subtree does not fill its range exactly.
    uint32_t BVH::FlattenSubtree(const BVHBuildNode* root, uint64_t firstSlot, uint64_t endSlot, uint32_t rootDepth,
                                 int32_t nodeSlotOffset)
    {
        // Depth first with an explicit stack: a node takes the next slot, its
        // first child the slot after it, its second child a later one.
        struct Pending
        {
            const BVHBuildNode* node;
            int64_t parentSlot; // parent whose second-child slot this node fills, or -1
            uint32_t depth;     // edges from the root
        };
        std::vector<Pending> stack;
        // The stack holds at most one entry more than the subtree's depth, so it grows past this
        // only beyond 63 levels.
        stack.reserve(64);
        // The subtree's root has no parent to fill in: it is the tree's root, or Flatten has
        // already stored its slot.
        stack.push_back({root, -1, rootDepth});
        uint32_t deepest = 0;
        uint64_t slot = firstSlot;
        while (!stack.empty())
        {
            const Pending pending = stack.back();
            stack.pop_back();
            // Tested before the write, so a subtree with more nodes than its range cannot reach
            // the slots of the next one or run past the array.
            if (slot >= endSlot)
                throw std::logic_error("BVH: build made fewer nodes than the tree holds");
            const BVHBuildNode& node = *pending.node;
            FlatBVHNode& flat = mNodes[slot];
            // Replaces the provisional offset of the parent. In a tree of three nodes the root
            // takes slot 0, its first child 1, and the second child, on reaching slot 2, stores 2
            // plus the offset in the root.
            if (pending.parentSlot >= 0)
                mNodes[pending.parentSlot].mOffset = static_cast<int32_t>(slot) + nodeSlotOffset;
            if (node.count != 0)
            {
                // Every field is written: the unused ones are uploaded as zeros.
                flat.mChild0XY = flat.mChild1XY = flat.mChildrenZ = float4{0.0f, 0.0f, 0.0f, 0.0f};
                // An entry of the index array, not a node slot, so nodeSlotOffset does not apply.
                flat.mOffset = node.firstIndex;
                // Copied with its sign: leaf tests compare with 0, so a negated count still marks
                // a leaf.
                flat.mCount = node.count;
                flat.mAxis = 0;
                flat.mUnused = 0;
                deepest = std::max(deepest, pending.depth);
                // A count of -3 prints 3; the leaf is kept and the pass goes on.
                if (mVerbose && mIsTopLevel && node.count < -1)
                    ConsolePrintf("Critical Error: Can't have more than 1 BVH in toplevel leaf! (was %d)\n",
                                -node.count);
            }
            else
            {
                WriteInterior(node, flat, 0, 0); // the second child's slot, once it has one
                // Carries this node's slot along, because the second child's slot is known only
                // after the whole first subtree has been placed.
                stack.push_back({node.children[1], static_cast<int64_t>(slot), pending.depth + 1});
                // Must be pushed last: it is then popped next and takes the following slot, where
                // readers expect the first child, as no field stores its position.
                stack.push_back({node.children[0], -1, pending.depth + 1});
            }
            ++slot;
        }
        // Catches a subtree with too few nodes, which would leave unwritten slots in the middle of
        // the array.
        if (slot != endSlot)
            throw std::logic_error("BVH: flattened " + std::to_string(slot - firstSlot) + " nodes of " +
                                   std::to_string(endSlot - firstSlot));
        return deepest;
    }
}
