/*
 * Checks the per-triangle records that an aggregate uploads to the device, first on the host and
 * then as read back from its buffer. The host tests pin the transform record bit for bit, show
 * geometrically what it does to a triangle, and hold the list form to the single form; corner
 * sorting and the 4x4 inverse are tested on their own. The aggregate tests build a scene through a
 * fixture, construct the aggregate while capturing its console line, and compare the device bytes
 * with the host functions' results, so they rely on those functions being right.
 */
#include "LumivexTestEnvironment.h"
#include "TestGeometry.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Math/Matrix4.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace LumivexCore;
using LumivexTest::MakeTriangle;
using LumivexTest::Point;

namespace
{
    // Where the record takes a point: (u, v, z) of the triangle's unit space.
    float4 ToUnitSpace(const TriangleTransform& t, const float4& p)
    {
        // The offsets of rows 0 and 1 are added but that of row 2 is subtracted, because the
        // record stores the last element of row 2 negated.
        return {Dot3(t.row0, p) + t.row0.w, Dot3(t.row1, p) + t.row1.w, Dot3(t.row2, p) - t.row2.w, 0};
    }

    // Compares x, y and z within an absolute 1e-5 and ignores w, which ToUnitSpace leaves at 0.
    void ExpectNear3(const float4& a, const float4& b, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    }
}

TEST(TriangleTransform, UnitTriangleGivesTheIdentityRows)
{
    const TriangleTransform t = ComputeTriangleTransform(Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 0));
    // In memory row 2 comes first, then rows 0 and 1: {0, 0, 1, -0} gives z, {1, 0, 0, 0} gives u
    // and {0, 1, 0, 0} gives v. The comparison is by bytes, so reordering the members or storing
    // +0 for -0 fails.
    const float expected[12] = {0, 0, 1, -0.0f, 1, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&t, expected, sizeof(expected)), 0);
    EXPECT_TRUE(std::signbit(t.row2.w)) << "the last element of row 2 is negated: -0";
}

// W maps p0, p1, p2 onto the unit triangle's corners and p2 + n onto z = 1.
TEST(TriangleTransform, MapsAGeneralTriangleOntoTheUnitTriangle)
{
    const float4 p0 = Point(3, -1, 2), p1 = Point(-2, 4, 0.5f), p2 = Point(0.5f, 1, -3);
    const TriangleTransform t = ComputeTriangleTransform(p0, p1, p2);
    ExpectNear3(ToUnitSpace(t, p0), {1, 0, 0, 0}, "p0");
    ExpectNear3(ToUnitSpace(t, p1), {0, 1, 0, 0}, "p1");
    ExpectNear3(ToUnitSpace(t, p2), {0, 0, 0, 0}, "p2");
    // The normal is not scaled to unit length: here it is (-22, -21.25, 2.5), and a step of
    // exactly that vector from p2 must raise z by 1.
    const float4 n = Cross3(p0 - p2, p1 - p2);
    ExpectNear3(ToUnitSpace(t, p2 + n), {0, 0, 1, 0}, "p2 + n");
}

// The list form works on several triangles at once; every record must carry
// the very bits of the one-triangle form, degenerate triangles included, also
// for the triangles left over at the end of the list.
TEST(TriangleTransform, ListGivesTheBitsOfOneAtATime)
{
    // Eleven is no multiple of 4 or 8, so groups of either width leave three triangles over.
    std::vector<TriangleRecord> triangles(11);
    const float4 corners[11][3] = {
        {Point(3, -1, 2), Point(-2, 4, 0.5f), Point(0.5f, 1, -3)},
        {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 0)},
        {Point(1, 2, 3), Point(1, 2, 3), Point(4, 5, 6)},           // two corners coincide
        {Point(0, 0, 0), Point(1, 1, 1), Point(2, 2, 2)},           // collinear
        {Point(-0.0f, 0, 0), Point(0, 0, 0), Point(0, 0, 0)},       // a point, with a negative zero
        {Point(1e-20f, 0, 0), Point(0, 1e-20f, 0), Point(0, 0, 1e-20f)},
        {Point(1e18f, -1e18f, 0), Point(0, 1e18f, 1e18f), Point(-1e18f, 0, 1e18f)},
        {Point(0.1f, 0.2f, 0.3f), Point(-7, 0.5f, 2), Point(4, 4, -4)},
        {Point(5, 5, 0), Point(6, 5, 0), Point(5, 6, 0)},
        {Point(-1, -2, -3), Point(3, 2, 1), Point(0.25f, -0.5f, 8)},
        {Point(9, 8, 7), Point(6, 5, 4), Point(3, 2, 0.5f)}};
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int c = 0; c < 3; ++c)
            triangles[t].positions[c] = corners[t][c];
    std::vector<TriangleTransform> list(triangles.size());
    ComputeTriangleTransforms(triangles.data(), triangles.size(), list.data());
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        const float4* p = triangles[t].positions;
        const TriangleTransform one = ComputeTriangleTransform(p[0], p[1], p[2]);
        // Bytes are compared because == on floats would reject equal NaNs and accept 0 for -0, and
        // degenerate triangles can produce either.
        EXPECT_EQ(std::memcmp(&one, &list[t], sizeof(TriangleTransform)), 0) << "triangle " << t;
    }
}

TEST(Matrix4, InverseTimesMatrixIsTheIdentity)
{
    const Matrix4 a = {{2, 0.5f, -1, 0, 1, 3, 0.25f, 0, -0.5f, 1, 4, 0, 7, -2, 3, 1}};
    const Matrix4 inverse = Inverse(a);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Row r of a times column c of the inverse; for square matrices a one-sided inverse
            // holds on both sides. The last row of a, (7, -2, 3, 1), makes the inverse's last row
            // matter too.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * r + k] * inverse.m[4 * k + c];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << ", " << c;
        }
}

namespace
{
    // Each test gets a fresh fixture with no scene until it calls MakeScene. The fixture owns the
    // scene and outlives the aggregate local to the test body, which is handed only a raw pointer.
    struct AggregateTest : testing::Test
    {
        Context* context = &LumivexTest::TheContext();
        std::unique_ptr<Scene> scene;

        void MakeScene(int triangles)
        {
            // Keeps output from building the scene apart from the aggregate's line, which the
            // tests compare exactly.
            TestSupport::CapturedStdout quiet;
            // The extra 3 keeps this size above zero for an empty scene: 3 for no triangles, 33
            // for ten.
            scene = std::make_unique<Scene>(context, 3 * triangles + 3);
            if (triangles > 0)
            {
                // The node is gone when this block ends, yet the tests still read its triangles
                // through the scene afterwards.
                Node node(scene.get(), 3 * triangles, 0);
                std::vector<TriangleRecord> records;
                // Two corners depend on i, so records uploaded in the wrong order would not match;
                // i = 3 gives (4, 0, 0), (0, 1, 3), (0, 0, -1).
                for (int i = 0; i < triangles; ++i)
                    records.push_back(MakeTriangle(Point(1 + i, 0, 0), Point(0, 1, float(i)), Point(0, 0, -1)));
                node.SetData(LumivexTest::Floats(records), 3 * triangles);
            }
            quiet.End();
        }
    };
}

// Ten triangles: the counts line, then 480 bytes of transforms in triangle
// order, followed by 480 bytes of their corners.
TEST_F(AggregateTest, BaseConstructionPrintsCountsAndUploadsOneRecordPerTriangle)
{
    MakeScene(10);
    TestSupport::CapturedStdout console;
    Aggregate aggregate(context, scene.get());
    EXPECT_EQ(console.End(), "10 30\n");
    EXPECT_EQ(aggregate.GetTriangleCount(), 10);
    // Fatal on mismatch, since the reads below cover bytes 0 to 959: 10 records of 48 bytes,
    // twice.
    ASSERT_EQ(aggregate.GetTriangleTestBuffer().getInfo<CL_MEM_SIZE>(), 960u);

    std::vector<TriangleTransform> device(10);
    std::vector<TriangleCorners> deviceCorners(10);
    context->GetQueue().enqueueReadBuffer(aggregate.GetTriangleTestBuffer(), CL_TRUE, 0, 480, device.data());
    context->GetQueue().enqueueReadBuffer(aggregate.GetTriangleTestBuffer(), CL_TRUE, 480, 480, deviceCorners.data());
    std::vector<TriangleTransform> host(10);
    ComputeTriangleTransforms(scene->GetNodeTriangles(-1), 10, host.data());
    std::vector<TriangleCorners> hostCorners(10);
    ComputeTriangleCorners(scene->GetNodeTriangles(-1), 10, hostCorners.data());
    EXPECT_EQ(std::memcmp(device.data(), host.data(), 480), 0);
    EXPECT_EQ(std::memcmp(deviceCorners.data(), hostCorners.data(), 480), 0);
    aggregate.Refresh(); // nothing to refresh without a hierarchy
    EXPECT_EQ(aggregate.GetTriangleCount(), 10);
}

// Corners in one order for every triangle, whatever order the triangle gives
// them in, each with its place in the triangle; equal corners keep theirs.
TEST(TriangleCorners, SortedLexicographicallyWithTheirCornerNumbers)
{
    // The last two agree in x and y, so only z (0 against 3) can order them.
    const float4 low = {-1, 5, 5, 1}, middle = {0, -2, 0, 1}, middleHigherZ = {0, -2, 3, 1};
    struct Case
    {
        float4 p0, p1, p2;
        float expectedNumbers[3];
    };
    // In the third case low was given as corner 2, middle as 0 and middleHigherZ as 1, hence {2,
    // 0, 1}. In the last, the two equal corners stay in the order 0, 2 behind low.
    const Case cases[] = {
        {low, middle, middleHigherZ, {0, 1, 2}},
        {middleHigherZ, middle, low, {2, 1, 0}},
        {middle, middleHigherZ, low, {2, 0, 1}},
        {middle, low, middle, {1, 0, 2}},
    };
    for (const Case& c : cases)
    {
        const TriangleCorners corners = ComputeTriangleCorners(c.p0, c.p1, c.p2);
        const float4 given[3] = {c.p0, c.p1, c.p2};
        for (int k = 0; k < 3; ++k)
        {
            const float4& corner = corners.corners[k];
            EXPECT_EQ(corner.w, c.expectedNumbers[k]) << "place " << k;
            // The number in w leads back to the corner as given, whose coordinates must be
            // unchanged by the sort.
            const float4& original = given[int(corner.w)];
            EXPECT_TRUE(corner.x == original.x && corner.y == original.y && corner.z == original.z);
        }
    }
}

TEST_F(AggregateTest, SceneWithoutTrianglesCannotBeAggregated)
{
    MakeScene(0);
    TestSupport::CapturedStdout console;
    try
    {
        Aggregate aggregate(context, scene.get());
        // Not fatal, so the console check at the end still runs.
        ADD_FAILURE() << "an aggregate over no triangles was built";
    }
    catch (const cl::Error& error)
    {
        // OpenCL rejects a buffer of zero bytes, and the C++ binding's exception names the failing
        // call.
        EXPECT_STREQ(error.what(), "clCreateBuffer");
    }
    // The counts are printed before the buffer is created, so the line appears even though
    // construction fails.
    EXPECT_EQ(console.End(), "0 0\n");
}
