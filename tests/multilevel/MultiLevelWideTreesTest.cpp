// What "TraceMultiLevel" walks, read back from the device: the wide nodes of
// every node tree and of the top-level tree, and the entry tests of every
// node tree's entries, after construction and after a Refresh that rebuilds
// the Dynamic nodes (on helper threads, and in runs of neighbours) and moves
// the instances.

#include "Lumivex/Aggregates/MultiLevel.h"
#include "tests/accel/WideBVHCheck.h"
#include "tests/accel/WideBVHRecords.h"
#include "tests/multilevel/HostScene.h"
#include "tests/multilevel/IndexReadBack.h"
#include "tests/multilevel/TestGeometry.h"
#include "tests/support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MultiLevelTests
{
    namespace
    {
        using LumivexCore::AABB;
        using LumivexCore::MultiLevel;

        std::vector<TriangleRecord> NodeTriangles(HostScene& host, int node)
        {
            const TriangleRecord* first = host.scene->GetNodeTriangles(node);
            return {first, first + host.scene->GetNodeTriangleCount(node)};
        }

        // Instance k's world box: the corners of its node's box carried by its
        // transformation. The top-level tree is built over these.
        std::vector<AABB> InstanceWorldBoxes(HostScene& host)
        {
            std::vector<AABB> boxes;
            for (int k = 0; k < host.scene->GetInstanceCount(); ++k)
            {
                AABB nodeBox = AABB::Empty();
                for (const AABB& box : AccelTest::BoxesOf(NodeTriangles(host, host.scene->GetInstanceNode(k))))
                    nodeBox.Unite(box);
                const Matrix4 transform = host.scene->GetInstanceTransform(k);
                AABB world = AABB::Empty();
                for (int c = 0; c < 8; ++c)
                    world.Unite(LumivexCore::Transform(
                        transform, {(c & 1) ? nodeBox.mMax.x : nodeBox.mMin.x, (c & 2) ? nodeBox.mMax.y : nodeBox.mMin.y,
                                    (c & 4) ? nodeBox.mMax.z : nodeBox.mMin.z, 1.0f}));
                boxes.push_back(world);
            }
            return boxes;
        }

        // Every tree as the device holds it, against the scene as it is now.
        void ExpectEveryWideTreeValid(MultiLevel& aggregate, HostScene& host)
        {
            const AccelTest::DerivedRecordsOnDevice records =
                AccelTest::ReadDerivedRecords(TestContext().GetQueue(), aggregate.GetTriangleTestBuffer(),
                                              aggregate.GetTriangleCount(), aggregate.GetIndexCount(),
                                              aggregate.GetNodeCount());
            const std::vector<int32_t> entries = ReadIndices(aggregate, 0, aggregate.GetIndexCount());
            for (int node = 0; node < host.scene->GetNodeCount(); ++node)
            {
                SCOPED_TRACE("node " + std::to_string(node));
                const LumivexCore::NodeRegion& region = aggregate.GetNodeRegion(uint32_t(node));
                const std::vector<TriangleRecord> triangles = NodeTriangles(host, node);
                const int32_t firstEntry = int32_t(region.firstIndex);
                const AccelTest::NamedEntries named = {entries.data(), firstEntry,
                                                       firstEntry + int32_t(triangles.size()),
                                                       host.scene->GetNodeFirstTriangle(node)};
                AccelTest::ExpectValidWideBVH(
                    {records.wideNodes.data() + region.rootSlot, region.rootSlot, int32_t(region.slots)}, named,
                    AccelTest::BoxesOf(triangles));
                AccelTest::ExpectEntryTestsOfTheirTriangles(records.entryTests.data() + firstEntry, named, triangles);
            }
            SCOPED_TRACE("top level");
            AccelTest::ExpectValidWideBVH({records.wideNodes.data(), 0, int32_t(LumivexCore::MultiLevelLayout::kTopLevelRegion)},
                                          {entries.data(), 0, host.scene->GetInstanceCount(), 0},
                                          InstanceWorldBoxes(host));
        }
    }

    // Static and Dynamic nodes mixed, two Dynamic ones next to each other
    // (one run of records) and one apart, enough Dynamic triangles for the
    // rebuilds to be shared with helper threads; two instances of a node.
    TEST(MultiLevelWideTrees, EveryTreeIsValidAfterConstructionAndAfterRefresh)
    {
        constexpr int kStatic = 0, kDynamic = 1;
        const int types[] = {kStatic, kDynamic, kDynamic, kStatic, kDynamic};
        const int counts[] = {300, 1200, 1200, 40, 1200};
        HostScene host(4000);
        for (int node = 0; node < 5; ++node)
        {
            host.AddNode(ScatteredTriangles(counts[node], unsigned(node)), types[node]);
            host.AddInstance(node, Placement(0, 1, 0, 0.3f * float(node), 1.0f, 3.0f * float(node), 0, 0));
        }
        host.AddInstance(1, Placement(1, 0, 0, 0.7f, 2.0f, 0, 4.0f, 0));
        TestSupport::CapturedStdout quiet;
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        quiet.End();
        {
            SCOPED_TRACE("after construction");
            ExpectEveryWideTreeValid(aggregate, host);
        }

        // New triangles for every Dynamic node, each instance moved
        for (int node = 0; node < 5; ++node)
            if (types[node] == kDynamic)
                host.SetTriangles(node, Transformed(ScatteredTriangles(counts[node], unsigned(10 + node)),
                                                    Placement(0, 0, 1, 0.5f, 1.5f, 0, 1.0f, 0)));
        for (int k = 0; k < host.scene->GetInstanceCount(); ++k)
            host.scene->SetInstanceTransform(k, Placement(0, 0, 1, 0.2f * float(k), 0.5f, 0, 0, 2.5f * float(k)).m);
        aggregate.Refresh();
        SCOPED_TRACE("after a refresh");
        ExpectEveryWideTreeValid(aggregate, host);
    }
}
