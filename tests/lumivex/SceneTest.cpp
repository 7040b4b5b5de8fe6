/*
 * Exercises the scene's triangle store, which is held as a host copy and an OpenCL buffer,
 * together with the node and instance tables over it. Tests carve nodes out of a small scene,
 * write numbered records through SetData, then read the buffer back through the shared queue and
 * compare it with the host side or the source data. Capacities and node sizes are given in vertex
 * slots of 80 bytes, and three slots make one 240-byte record. Scene, node and instance creation
 * print to stdout, so tests capture that output, either to check it or to keep it off the console.
 * A table of refused calls at the end checks that exceeding a limit leaves the scene as it was.
 */
#include "LumivexTestEnvironment.h"
#include "TestGeometry.h"

#include "Lumivex/Context/DeviceAllocation.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace LumivexCore;
using LumivexTest::MakeTriangle;
using LumivexTest::Point;

namespace
{
    // The capacity counts vertex slots, not triangles: 9 gives room for three records. The line
    // the constructor prints is swallowed here, so a caller's own capture starts empty.
    std::unique_ptr<Scene> QuietScene(int vertexCapacity)
    {
        TestSupport::CapturedStdout quiet;
        auto scene = std::make_unique<Scene>(&LumivexTest::TheContext(), vertexCapacity);
        quiet.End();
        return scene;
    }

    // Record i carries the label first + i in its corner positions and in all four components of
    // its first texcoord, so a count of 3 from 10 gives labels 10, 11 and 12. Reading
    // texcoords[0].x back is enough to tell which record landed where. Small whole numbers are
    // exact in a float, which lets the tests compare with EXPECT_EQ.
    std::vector<TriangleRecord> NumberedTriangles(int count, float first)
    {
        std::vector<TriangleRecord> triangles;
        for (int i = 0; i < count; ++i)
        {
            const float k = first + float(i);
            triangles.push_back(MakeTriangle(Point(k, 0, 0), Point(0, k, 0), Point(0, 0, k)));
            triangles.back().texcoords[0] = {k, k, k, k};
        }
        return triangles;
    }
}

TEST(Scene, ConstructionPrintsTheRecordSize)
{
    TestSupport::CapturedStdout console;
    Scene scene(&LumivexTest::TheContext(), 9);
    EXPECT_EQ(console.End(), "240\n");
    // 9 slots / 3 per triangle = 3 records, which is also the size of the device buffer in bytes:
    // 3 * 240 = 720.
    EXPECT_EQ(scene.GetTriangleCapacity(), 3);
    EXPECT_EQ(scene.GetTriangleBuffer().getInfo<CL_MEM_SIZE>(), 3u * 240u);
}

// Capacity 9 holds 3 triangles: nodes of 6 and 3 slots sit back to back.
TEST(Scene, NodesArePackedBackToBackInCreationOrder)
{
    auto scene = QuietScene(9);
    TestSupport::CapturedStdout console;
    Node first(scene.get(), 6, 0);
    Node second(scene.get(), 3, 1);
    // The printed sizes are bytes: 6 slots * 80 = 480 and 3 slots * 80 = 240.
    EXPECT_EQ(console.End(), "Allocation of size 480\nAllocation of size 240\n");

    EXPECT_EQ(first.GetIndex(), 0);
    EXPECT_EQ(second.GetIndex(), 1);
    EXPECT_EQ(scene->GetNodeCount(), 2);
    EXPECT_EQ(scene->GetNodeSize(0), 480);
    EXPECT_EQ(scene->GetNodeSize(1), 240);
    EXPECT_EQ(scene->GetNodeFirstTriangle(0), 0);
    EXPECT_EQ(scene->GetNodeFirstTriangle(1), 2);
    // Both pointers are to records, so the difference counts triangles: the second node starts two
    // records after the first. The index -1 addresses the whole store, which begins where node 0
    // does.
    EXPECT_EQ(scene->GetNodeTriangles(1) - scene->GetNodeTriangles(0), 2);
    EXPECT_EQ(scene->GetNodeTriangles(-1), scene->GetNodeTriangles(0));
    EXPECT_EQ(scene->GetNodeTriangleCount(0), 2);
    EXPECT_EQ(scene->GetNodeVertexCount(1), 3);
    // Index -1 asks about the whole store. The two nodes fill it, 6 + 3 = 9 slots, so these checks
    // do not tell allocated slots from capacity.
    EXPECT_EQ(scene->GetNodeTriangleCount(-1), 3);
    EXPECT_EQ(scene->GetNodeVertexCount(-1), 9);
    EXPECT_EQ(scene->GetNodeType(0), 0);
    EXPECT_EQ(scene->GetNodeType(1), 1);
}

// SetData with fewer slots than the node still uploads the whole node range,
// the rest from the host copy; other nodes' device ranges are not touched.
TEST(Scene, SetDataUploadsTheNodesWholeRange)
{
    auto scene = QuietScene(12);
    TestSupport::CapturedStdout quiet;
    Node first(scene.get(), 3, 0);
    Node second(scene.get(), 9, 0);
    quiet.End();

    const std::vector<TriangleRecord> old = NumberedTriangles(3, 10);
    // Gives all three records known labels, 10 to 12, on both sides, so that the shorter write
    // below has older contents to preserve.
    second.SetData(LumivexTest::Floats(old), 9);
    const std::vector<TriangleRecord> fresh = NumberedTriangles(1, 20);
    second.SetData(LumivexTest::Floats(fresh), 3); // only the first triangle changes

    std::vector<TriangleRecord> device(3);
    // Byte 240 is where the second node starts, because the first one takes a single record. The
    // blocking read (CL_TRUE) has filled the vector by the time the checks run.
    LumivexTest::TheContext().GetQueue().enqueueReadBuffer(scene->GetTriangleBuffer(), CL_TRUE, 240, 3 * 240,
                                                           device.data());
    // Record 0 has the new label 20, while records 1 and 2 still hold 11 and 12 from the first
    // write.
    EXPECT_EQ(device[0].texcoords[0].x, 20);
    EXPECT_EQ(device[1].texcoords[0].x, 11);
    EXPECT_EQ(device[2].texcoords[0].x, 12);
    EXPECT_EQ(std::memcmp(device.data(), scene->GetNodeTriangles(1), 3 * 240), 0);
}

// The device copy follows every SetData, also when many nodes are written
// before the device next reads the store (the writes may be handed over
// together) and when a node is rewritten after the device has read it.
TEST(Scene, TheDeviceSeesEverySetDataBeforeItsNextRead)
{
    // 15 slots are five records, one for each node below, so a node's index is also its record's
    // index in the buffer.
    auto scene = QuietScene(15);
    TestSupport::CapturedStdout quiet;
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < 5; ++i)
        nodes.push_back(std::make_unique<Node>(scene.get(), 3, 0));
    quiet.End();
    // Reads the whole store and returns one label per node. Each call also counts as the device
    // read that separates one group of writes from the next.
    auto deviceLabels = [&scene]() {
        std::vector<TriangleRecord> device(5);
        LumivexTest::TheContext().GetQueue().enqueueReadBuffer(scene->GetTriangleBuffer(), CL_TRUE, 0, 5 * 240,
                                                               device.data());
        std::vector<float> labels;
        for (const TriangleRecord& record : device)
            labels.push_back(record.texcoords[0].x);
        return labels;
    };
    // The source records die when the lambda returns, so an upload that is put off until later
    // cannot read from the caller's pointer.
    auto write = [&nodes](int node, float label) {
        const std::vector<TriangleRecord> one = NumberedTriangles(1, label);
        nodes[node]->SetData(LumivexTest::Floats(one), 3);
    };

    write(3, 13);
    write(1, 11); // below the first: the range handed over grows down too
    // Nodes 0, 2 and 4 have not been written and must read as zero. Node 2 lies between the two
    // written nodes, so a combined upload from 1 to 3 carries it along with its host contents.
    EXPECT_EQ(deviceLabels(), (std::vector<float>{0, 11, 0, 13, 0}));
    write(1, 21);
    EXPECT_EQ(deviceLabels(), (std::vector<float>{0, 21, 0, 13, 0})) << "a rewrite after a device read is lost";
    // These two writes sit at opposite ends of the store. If they are handed over as one range,
    // nodes 1 to 3 go with them and must keep 21, 0 and 13.
    write(4, 14);
    write(0, 10);
    EXPECT_EQ(deviceLabels(), (std::vector<float>{10, 21, 0, 13, 14}));
}

// A node whose vertex count is not a multiple of 3 ends inside a record; the
// next node still starts on a record boundary, so its triangles are whole
// records on host and device and nothing of the first node is overwritten.
TEST(Scene, NodesAfterAPartialRecordStartOnARecordBoundary)
{
    auto scene = QuietScene(12);
    TestSupport::CapturedStdout console;
    Node first(scene.get(), 4, 0);
    Node second(scene.get(), 3, 0);
    EXPECT_EQ(console.End(), "Allocation of size 320\nAllocation of size 240\n");
    EXPECT_EQ(scene->GetNodeSize(0), 320);
    // 4 slots are 320 bytes, one record and 80 bytes of the next. The second node therefore starts
    // at record 2, byte 480, and the 160 bytes between belong to neither node.
    EXPECT_EQ(scene->GetNodeFirstTriangle(1), 2);
    EXPECT_EQ(scene->GetNodeTriangles(1) - scene->GetNodeTriangles(0), 2);

    const std::vector<TriangleRecord> firstData = NumberedTriangles(2, 10); // 4 of its 6 slots are used
    const std::vector<TriangleRecord> secondData = NumberedTriangles(1, 20);
    first.SetData(LumivexTest::Floats(firstData), 4);
    second.SetData(LumivexTest::Floats(secondData), 3);

    // Only the first node's 320 bytes are compared, since the rest of its second record lies
    // outside the node.
    EXPECT_EQ(std::memcmp(scene->GetNodeTriangles(0), firstData.data(), 320), 0) << "the first node was overwritten";
    EXPECT_EQ(std::memcmp(scene->GetNodeTriangles(1), secondData.data(), 240), 0);
    std::vector<TriangleRecord> device(4);
    LumivexTest::TheContext().GetQueue().enqueueReadBuffer(scene->GetTriangleBuffer(), CL_TRUE, 0, 4 * 240,
                                                           device.data());
    EXPECT_EQ(std::memcmp(&device[0], firstData.data(), 320), 0);
    EXPECT_EQ(std::memcmp(&device[2], secondData.data(), 240), 0) << "the device copy is shifted";
}

// No slots and no data (an empty caller array) still uploads the node's range
// and reads nothing (found by fuzzing: null was passed on to memcpy).
TEST(Scene, SetDataOfNoSlotsTakesANullPointer)
{
    auto scene = QuietScene(6);
    TestSupport::CapturedStdout quiet;
    Node node(scene.get(), 6, 0);
    quiet.End();
    const std::vector<TriangleRecord> data = NumberedTriangles(2, 5);
    // Fills the node first, so the empty call that follows has contents it could damage.
    node.SetData(LumivexTest::Floats(data), 6);
    node.SetData(nullptr, 0);
    std::vector<TriangleRecord> device(2);
    LumivexTest::TheContext().GetQueue().enqueueReadBuffer(scene->GetTriangleBuffer(), CL_TRUE, 0, 2 * 240,
                                                           device.data());
    EXPECT_EQ(std::memcmp(device.data(), data.data(), 2 * 240), 0);
}

TEST(Scene, TablesDoubleWhenFullAndKeepTheirEntries)
{
    auto scene = QuietScene(3);
    TestSupport::CapturedStdout console;
    // AllocateNode takes bytes, unlike the Node constructor, which takes slots. Nodes of zero
    // bytes fill the table without using the store, which has room for just one record. That
    // record is left for node 4096, the one that makes the table grow.
    for (int i = 0; i < 4096; ++i)
        scene->AllocateNode(0, i % 2);
    EXPECT_EQ(scene->GetNodeCapacity(), 4096);
    scene->AllocateNode(240, 1);
    EXPECT_EQ(scene->GetNodeCapacity(), 8192);

    for (int i = 0; i < 16384; ++i)
        scene->CreateInstance(i % 4096);
    // Instance 16383 is the last one before the table grows, so its matrix shows whether
    // transforms survive the move to the larger table.
    const float moved[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    scene->SetInstanceTransform(16383, moved);
    EXPECT_EQ(scene->GetInstanceCapacity(), 16384);
    scene->CreateInstance(4096);
    const std::string output = console.End();
    EXPECT_EQ(scene->GetInstanceCapacity(), 32768);

    EXPECT_EQ(scene->GetNodeCount(), 4097);
    EXPECT_EQ(scene->GetNodeType(4095), 1);
    // The 4096 empty nodes before it take no records, so this node still starts at triangle 0.
    EXPECT_EQ(scene->GetNodeFirstTriangle(4096), 0);
    EXPECT_EQ(scene->GetNodeSize(4096), 240);
    EXPECT_EQ(scene->GetInstanceCount(), 16385);
    // Instances were given node i % 4096, so instance 4097 refers to node 1.
    EXPECT_EQ(scene->GetInstanceNode(4097), 1);
    EXPECT_EQ(scene->GetInstanceNode(16384), 4096);
    EXPECT_EQ(std::memcmp(scene->GetInstanceTransform(16383).m, moved, sizeof(moved)), 0);
    EXPECT_EQ(std::memcmp(scene->GetInstanceTransform(16384).m, Matrix4::Identity().m, 64), 0);
    EXPECT_NE(output.find("Created instance of node 4096\n"), std::string::npos);
}

TEST(Scene, NewInstanceHasTheIdentityUntilItIsSet)
{
    auto scene = QuietScene(3);
    TestSupport::CapturedStdout console;
    Node node(scene.get(), 3, 0);
    const int instance = scene->CreateInstance(node.GetIndex());
    EXPECT_EQ(console.End(), "Allocation of size 240\nCreated instance of node 0\n");
    EXPECT_EQ(std::memcmp(scene->GetInstanceTransform(instance).m, Matrix4::Identity().m, 64), 0);
}

// Limits the caller exceeds raise std::out_of_range naming the limit, before
// anything is printed, written or appended.
struct LimitCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // Makes the one refused call on a scene with 6 of 9 slots used, one node and one instance.
    std::function<void(Scene&, Node&)> call;
    const char* limit; // text the message must contain
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LimitCase. Without it, failure reports would show the raw bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SceneLimits : public testing::TestWithParam<LimitCase>
{
};

TEST_P(SceneLimits, RaiseOutOfRangeAndChangeNothing)
{
    auto scene = QuietScene(9);
    TestSupport::CapturedStdout quiet;
    Node node(scene.get(), 6, 0); // 6 of 9 slots, node 0
    scene->CreateInstance(0);     // instance 0
    quiet.End();
    // Copies all three records, including the one no node owns, so a stray write beyond the node
    // is noticed too.
    const std::vector<TriangleRecord> before(scene->GetNodeTriangles(-1), scene->GetNodeTriangles(-1) + 3);

    TestSupport::CapturedStdout console;
    try
    {
        GetParam().call(*scene, node);
        // The capture ends before FAIL, which returns from the test at once and skips the checks
        // below.
        console.End();
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_EQ(console.End(), "");
        EXPECT_NE(std::string(error.what()).find(GetParam().limit), std::string::npos) << error.what();
    }
    EXPECT_EQ(scene->GetNodeCount(), 1);
    EXPECT_EQ(scene->GetAllocatedBytes(), 480);
    EXPECT_EQ(scene->GetInstanceCount(), 1);
    EXPECT_EQ(std::memcmp(before.data(), scene->GetNodeTriangles(-1), 3 * 240), 0);
}

namespace
{
    // Twelve slots of data, more than the largest count passed below, so the source array is long
    // enough even if a bad count were accepted. At namespace scope the lambdas can use it without
    // a capture.
    const std::vector<TriangleRecord> kFourTriangles = NumberedTriangles(4, 1);
}

// The values sit close to the limits of the prepared scene. A second node of 6 slots needs 480
// bytes where 240 are free. Nine slots of data would fit the store but not the node. A size of
// -240 would pass a check of the sum alone, as 480 - 240 is within capacity. Index -1, which means
// the whole store for some getters, is refused by GetNodeType.
INSTANTIATE_TEST_SUITE_P(
    Scene, SceneLimits,
    testing::Values(
        LimitCase{"NodePastCapacity", [](Scene& s, Node&) { Node extra(&s, 6, 0); }, "holds 9 vertex slots"},
        LimitCase{"NegativeNodeSize", [](Scene& s, Node&) { s.AllocateNode(-240, 0); }, "does not fit"},
        LimitCase{"SetDataAboveNodeSize",
                  [](Scene&, Node& n) { n.SetData(LumivexTest::Floats(kFourTriangles), 9); }, "node holds 6"},
        LimitCase{"SetDataNegativeCount", [](Scene&, Node& n) { n.SetData(LumivexTest::Floats(kFourTriangles), -3); },
                  "node holds 6"},
        LimitCase{"InstanceOfMissingNode", [](Scene& s, Node&) { s.CreateInstance(1); }, "node count 1"},
        LimitCase{"NodeTypeIndex", [](Scene& s, Node&) { s.GetNodeType(-1); }, "node count 1"},
        LimitCase{"NodeTrianglesIndex", [](Scene& s, Node&) { s.GetNodeTriangles(1); }, "node count 1"},
        LimitCase{"NodeFirstTriangleIndex", [](Scene& s, Node&) { s.GetNodeFirstTriangle(7); }, "node count 1"},
        LimitCase{"UploadIndex", [](Scene& s, Node&) { s.UploadNode(1); }, "node count 1"},
        LimitCase{"InstanceTransformIndex",
                  [](Scene& s, Node&) { s.SetInstanceTransform(1, Matrix4::Identity().m); }, "instance count 1"},
        LimitCase{"InstanceNodeIndex", [](Scene& s, Node&) { s.GetInstanceNode(-2); }, "instance count 1"},
        LimitCase{"GetInstanceTransformIndex", [](Scene& s, Node&) { s.GetInstanceTransform(3); },
                  "instance count 1"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// On the processor device the triangle buffer is the host copy itself: mapping
// it hands out the host records' address, and no second copy is held.
TEST(Scene, OnAProcessorDeviceTheBufferIsTheHostCopy)
{
    if (!DeviceUsesHostMemory(LumivexTest::TheContext()))
        GTEST_SKIP() << "the device keeps buffers of its own";
    auto scene = QuietScene(3 * 1000);
    cl::CommandQueue& queue = LumivexTest::TheContext().GetQueue();
    // OpenCL derives the mapped address from the host pointer when a buffer was created over host
    // memory, so equal addresses show that the records are shared.
    void* mapped = queue.enqueueMapBuffer(scene->GetTriangleBuffer(), CL_TRUE, CL_MAP_READ, 0, 1000 * 240);
    EXPECT_EQ(mapped, static_cast<void*>(scene->GetNodeTriangles(-1)));
    // The unmap is only queued, so finish waits for it before the scene and its host records are
    // destroyed at the end of the test.
    queue.enqueueUnmapMemObject(scene->GetTriangleBuffer(), mapped);
    queue.finish();
}
