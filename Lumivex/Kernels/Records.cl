// The device records the trace and query kernels read, each a mirror of the
// host struct of the same name, declared next to the code that fills it
// (KernelLayoutTest compiles these and compares every size and field offset
// with the host's).

// Lumivex/Aggregates/TriangleTransform.h: the plane row first (row 2 of the
// inverse of the triangle's frame, its last element negated).
typedef struct
{
    float4 row2;
    float4 row0;
    float4 row1;
} TriangleTransform;

// Lumivex/Aggregates/TriangleCorners.h: xyz a corner, w its number in the
// triangle (0, 1, 2), in the order shared by every triangle.
typedef struct
{
    float4 corners[3];
} TriangleCorners;

// Lumivex/Aggregates/TriangleEntryTests.h: what a BVH leaf tests of one index
// entry, one cache line.
typedef struct
{
    float4 plane;      // TriangleTransform.row2
    float4 corners[3]; // TriangleCorners.corners
} TriangleEntryTest;

// Lumivex/Graph/Trees/WideBVH.h: four children, child i in component i.
typedef struct
{
    float4 minX, maxX, minY, maxY, minZ, maxZ; // the children's boxes
    int4 child; // interior child: its node's slot; leaf child: its first index entry
    int4 count; // leaf child: entry count (> 0); interior child: 0; no child: -1
} WideBVHNode;

// Lumivex/Graph/Trees/KDTree.h, 8 bytes.
typedef struct
{
    uint splitOrFirst; // interior: split position (float bits); leaf: first index entry
    uint flags;        // bits 0-1: split axis, KD_LEAF_AXIS for a leaf; bits 2-31: interior:
                       // slot of the child above the split (below is the next slot); leaf: entry count
} KDNode;
#define KD_LEAF_AXIS 3u

// Lumivex/Aggregates/InstanceRecord.h: one instance of the two-level kind.
typedef struct
{
    int rootSlot;      // root of the instance's node tree; -1: a node without triangles
    int textureCount;  // record 0: the size of the texture rectangle table; others 0
    float emission;    // 0: lit; above 0: texture colour times it, unlit, casting no shadow
    int padding;
    float4 worldToNode[4]; // the inverse of the instance's transformation, as four column groups
} InstanceRecord;

// Lumivex/Scene/TriangleRecord.h: a triangle as the caller gave it.
typedef struct
{
    float4 positions[3];
    float4 normals[3];
    float4 tangents[3];
    float4 bitangents[3];
    float4 texcoords[3]; // u, v, texture id (int bits), 0
} TriangleRecord;

// Lumivex/Render/FrameLights.h: one light of a render, gathered from the
// words the rays carry (Lighting.cl).
typedef struct
{
    float4 position;  // xyz: a point light's position; w: 1 point light, 0 directional
    float4 direction; // xyz: a directional light's unit direction towards it; w: a point light's radius
    float4 colour;    // xyz: linear intensity; w: 1 traces shadow rays, 0 does not
} LightRecord;

// Lumivex/Queries/QueryHitRecord.h: what a query writes for each ray.
typedef struct
{
    float t, u, v;  // distance; weights of corners 0 and 1
    int triangle;   // -1: nothing hit
    int instance;   // the instance hit (two-level kind); -1 otherwise
    int unused[3];  // the statistics build writes its counts here
} QueryHitRecord;

// Lumivex/Textures/AtlasTiles.h: before the tiled texels, after the rectangle table.
typedef struct
{
    int width, height;  // texels covered
    int superTilesWide; // super-tiles per row
    int unused;
} TexelTilesHeader;

// Lumivex/Aggregates/DerivedRecords.h: where the BVH kinds' derived records
// start, as float4 indices counted from the start of the triangle buffer.
typedef struct
{
    int entryTestsStart;
    int wideNodesStart;
    int padding[14];
} DerivedRecordsHeader;

// The aggregate's triangle buffer, whose parts follow one another: every
// TriangleTransform, every TriangleCorners, then for the BVH kinds the
// derived records behind a DerivedRecordsHeader on the next 64-byte boundary.
__global const TriangleTransform* TransformsOf(__global const float4* buffer)
{
    return (__global const TriangleTransform*)buffer;
}

__global const TriangleCorners* CornersOf(__global const float4* buffer, int trisCount)
{
    return (__global const TriangleCorners*)(buffer + 3 * trisCount);
}

// Float4 index of the header: the end of the corners (6 float4 a triangle)
// rounded up to a whole number of 64-byte lines.
int DerivedHeaderIndex(int trisCount)
{
    return (6 * trisCount + 3) & ~3;
}

__global const DerivedRecordsHeader* DerivedHeaderOf(__global const float4* buffer, int trisCount)
{
    return (__global const DerivedRecordsHeader*)(buffer + DerivedHeaderIndex(trisCount));
}

__global const TriangleEntryTest* EntryTestsOf(__global const float4* buffer, int trisCount)
{
    return (__global const TriangleEntryTest*)(buffer + DerivedHeaderOf(buffer, trisCount)->entryTestsStart);
}

__global const WideBVHNode* WideNodesOf(__global const float4* buffer, int trisCount)
{
    return (__global const WideBVHNode*)(buffer + DerivedHeaderOf(buffer, trisCount)->wideNodesStart);
}
