// The kernels' view of every record the host fills, and of the numbers the
// two sides share, compiled by the device itself: a kernel added to the
// trace program's own source writes each size, field offset and constant as
// the device sees it, and each must equal the host's. A field moved on one
// side only, a stride or a stack size changed in one place, fails here by name.

#include "LumivexTestEnvironment.h"

#include "Lumivex/Aggregates/DerivedRecords.h"
#include "Lumivex/Aggregates/InstanceRecord.h"
#include "Lumivex/Render/FrameLights.h"
#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleEntryTests.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Context/KernelProgram.h"
#include "Lumivex/Graph/Trees/KDTree.h"
#include "Lumivex/Graph/Trees/WideBVH.h"
#include "Lumivex/Queries/QueryHitRecord.h"
#include "Lumivex/Rays/RayRecord.h"
#include "Lumivex/Trace/TraceLimits.h"
#include "Lumivex/Scene/TriangleRecord.h"
#include "Lumivex/Textures/AtlasTiles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace LumivexCore;

namespace
{
    // One row pairs an expression the device evaluates with the value the host compiler computed
    // for the same thing. The text is pasted into a kernel unchecked, so a misspelt device name
    // shows only when the probe program is built.
    struct Agreement
    {
        std::string device; // an int expression in the kernels' terms
        // Sizes, offsets and constants are all cast to long, so rows of different origin share one
        // type and compare as signed numbers.
        long host;
    };

// Stringizing turns one macro call into both sides: SIZE_OF(Ray, RayRecord) becomes
// {"sizeof(Ray)", long(sizeof(RayRecord))}. The first argument must name a type the kernel source
// declares, the second a host type.
#define SIZE_OF(deviceType, hostType) Agreement{"sizeof(" #deviceType ")", long(sizeof(hostType))}
// The two field names are separate because the sides may spell them differently: minX on the
// device stands against mMinX on the host. Each side's offset comes from its own compiler, so
// padding or alignment that differs shows up as a mismatch.
#define FIELD(deviceType, deviceField, hostType, hostField)                                                        \
    Agreement{"__builtin_offsetof(" #deviceType ", " #deviceField ")", long(offsetof(hostType, hostField))}

    // These rows are kept apart because they are probed in both programs. A row must compile in
    // every program it is sent to, so only names declared in both belong here.
    const std::vector<Agreement>& RayAgreements()
    {
        // Built on the first call and then shared. Callers get a const reference to it and must
        // copy it to add rows.
        static const std::vector<Agreement> rows = {
            SIZE_OF(Ray, RayRecord),
            FIELD(Ray, origin, RayRecord, origin),
            FIELD(Ray, direction, RayRecord, direction),
            FIELD(Ray, dDdx, RayRecord, dDdx),
            FIELD(Ray, dDdy, RayRecord, dDdy),
        };
        return rows;
    }

    // Adds to the ray rows those that only the trace program is asked for. Plain constants need no
    // macro: their text, such as TILE_WIDTH, is expanded by the device's preprocessor. The closing
    // rows call DerivedHeaderIndex in the kernel and multiply by 16 to compare with the header
    // value from the host's layout function.
    std::vector<Agreement> TraceAgreements()
    {
        // This is a copy, so the insertions below leave the shared static rows as they were.
        std::vector<Agreement> rows = RayAgreements();
        const std::vector<Agreement> records = {
            SIZE_OF(TriangleTransform, TriangleTransform),
            FIELD(TriangleTransform, row2, TriangleTransform, row2),
            FIELD(TriangleTransform, row0, TriangleTransform, row0),
            FIELD(TriangleTransform, row1, TriangleTransform, row1),
            SIZE_OF(TriangleCorners, TriangleCorners),
            FIELD(TriangleCorners, corners, TriangleCorners, corners),
            SIZE_OF(TriangleEntryTest, TriangleEntryTest),
            FIELD(TriangleEntryTest, plane, TriangleEntryTest, plane),
            FIELD(TriangleEntryTest, corners, TriangleEntryTest, corners),
            SIZE_OF(WideBVHNode, WideBVHNode),
            FIELD(WideBVHNode, minX, WideBVHNode, mMinX),
            FIELD(WideBVHNode, maxX, WideBVHNode, mMaxX),
            FIELD(WideBVHNode, minY, WideBVHNode, mMinY),
            FIELD(WideBVHNode, maxY, WideBVHNode, mMaxY),
            FIELD(WideBVHNode, minZ, WideBVHNode, mMinZ),
            FIELD(WideBVHNode, maxZ, WideBVHNode, mMaxZ),
            FIELD(WideBVHNode, child, WideBVHNode, mChild),
            FIELD(WideBVHNode, count, WideBVHNode, mCount),
            SIZE_OF(KDNode, KDNode),
            FIELD(KDNode, splitOrFirst, KDNode, mFirstIndex),
            FIELD(KDNode, flags, KDNode, mFlags),
            SIZE_OF(InstanceRecord, InstanceRecord),
            FIELD(InstanceRecord, rootSlot, InstanceRecord, mRootSlot),
            FIELD(InstanceRecord, textureCount, InstanceRecord, mTextureCount),
            FIELD(InstanceRecord, emission, InstanceRecord, mEmission),
            FIELD(InstanceRecord, worldToNode, InstanceRecord, mWorldToNode),
            SIZE_OF(TriangleRecord, TriangleRecord),
            FIELD(TriangleRecord, positions, TriangleRecord, positions),
            FIELD(TriangleRecord, normals, TriangleRecord, normals),
            FIELD(TriangleRecord, tangents, TriangleRecord, tangents),
            FIELD(TriangleRecord, bitangents, TriangleRecord, bitangents),
            FIELD(TriangleRecord, texcoords, TriangleRecord, texcoords),
            SIZE_OF(LightRecord, LightRecord),
            FIELD(LightRecord, position, LightRecord, position),
            FIELD(LightRecord, direction, LightRecord, direction),
            FIELD(LightRecord, colour, LightRecord, colour),
            SIZE_OF(QueryHitRecord, QueryHitRecord),
            FIELD(QueryHitRecord, t, QueryHitRecord, t),
            FIELD(QueryHitRecord, u, QueryHitRecord, u),
            FIELD(QueryHitRecord, v, QueryHitRecord, v),
            FIELD(QueryHitRecord, triangle, QueryHitRecord, triangle),
            FIELD(QueryHitRecord, instance, QueryHitRecord, instance),
            FIELD(QueryHitRecord, unused, QueryHitRecord, unused),
            SIZE_OF(TexelTilesHeader, TexelTilesHeader),
            FIELD(TexelTilesHeader, width, TexelTilesHeader, width),
            FIELD(TexelTilesHeader, height, TexelTilesHeader, height),
            FIELD(TexelTilesHeader, superTilesWide, TexelTilesHeader, superTilesWide),
            SIZE_OF(DerivedRecordsHeader, DerivedRecordsHeader),
            FIELD(DerivedRecordsHeader, entryTestsStart, DerivedRecordsHeader, mEntryTestsStart),
            FIELD(DerivedRecordsHeader, wideNodesStart, DerivedRecordsHeader, mWideNodesStart),
            {"TILE_WIDTH", long(kTraceTileWidth)},
            {"TILE_HEIGHT", long(kTraceTileHeight)},
            {"TRAVERSAL_STACK_SIZE", long(kTraversalStackSize)},
            {"WIDE_STACK_SIZE", long(kWideTraversalStackSize)},
            {"KD_LEAF_AXIS", long(KDNode::kLeafAxis)},
        };
        rows.insert(rows.end(), records.begin(), records.end());
        // Where the kernels look for the derived records' header, for scenes
        // whose corners end on and off a 64-byte boundary.
        for (int64_t triangles : {1, 2, 3, 5, 8, 1000, 99999})
            rows.push_back({"DerivedHeaderIndex(" + std::to_string(triangles) + ") * 16",
                            long(LayOutDerivedRecords(triangles, 0, 0).header)});
        return rows;
    }
#undef SIZE_OF
#undef FIELD

    // What the device computes for each row, in a kernel added to sourcePath's program.
    std::vector<int> DeviceValues(const char* sourcePath, const std::vector<Agreement>& rows)
    {
        // The opening newline keeps the kernel's signature off the last line of the source before
        // it, which might end in a comment without a line break.
        std::string probe = "\n__kernel void LayoutProbe(__global int* out)\n{\n";
        // The row's position is its slot in the output: the first ray row becomes out[0] =
        // (int)(sizeof(Ray)); and its result is later read back from index 0.
        for (size_t i = 0; i < rows.size(); ++i)
            probe += "    out[" + std::to_string(i) + "] = (int)(" + rows[i].device + ");\n";
        probe += "}\n";
        LumivexCore::Context& context = LumivexTest::TheContext();
        // The probe goes after the whole source, so the types, macros and functions declared there
        // are in scope for its expressions.
        cl::Program program(context.GetContext(), KernelSourceWithParts(sourcePath) + probe);
        // One expression that does not compile fails the entire build. That raises cl::Error
        // before any row is compared, so the test fails without naming a row through its own
        // message.
        program.build(context.GetDevices(), kBuildOptions);
        cl::Kernel kernel(program, "LayoutProbe");
        // No size or offset is negative, so a slot left at -1 cannot pass for one.
        std::vector<int> values(rows.size(), -1);
        // The buffer holds one int per row. OpenCL refuses a buffer of zero bytes, so rows must
        // not be empty.
        cl::Buffer out(context.GetContext(), CL_MEM_WRITE_ONLY, values.size() * sizeof(int));
        kernel.setArg(0, out);
        // A single work-item runs the probe and writes all the slots itself.
        context.GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(1));
        // The blocking read returns only once the data has arrived, so values can be returned and
        // the buffer released straight afterwards.
        context.GetQueue().enqueueReadBuffer(out, CL_TRUE, 0, values.size() * sizeof(int), values.data());
        return values;
    }

    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all the
    // rows that differ, each with its device expression and source.
    void ExpectAgreement(const char* sourcePath, const std::vector<Agreement>& rows)
    {
        const std::vector<int> device = DeviceValues(sourcePath, rows);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(device[i], rows[i].host) << rows[i].device << " in " << sourcePath;
    }
}

TEST(KernelLayout, TraceKernelsSeeEveryRecordAsTheHostFillsIt)
{
    ExpectAgreement("Lumivex/Renderer.cl", TraceAgreements());
}

TEST(KernelLayout, RayGenerationWritesTheRayTheTraceReads)
{
    // Both programs are held to the same host rows, so when both tests pass, the ray written by
    // one has the layout read by the other.
    ExpectAgreement("Lumivex/RayBuffer.cl", RayAgreements());
}
