// Trace and query kernels: one of each per aggregate kind, all sharing the ray
// layout, the triangle test and the shading, so that every kind shades a hit
// the same way: with the face normal and a white texture all kinds give the
// same image. The kernels are at the end of this file; what they share is in
// the parts below, which the library inlines in this order (with #line
// markers, so that a compiler message names the part and its line):
//
//   Kernels/Ray.cl            the ray, shared with Lumivex/RayBuffer.cl
//   Kernels/Records.cl        the device records the host fills, as structs
//   Kernels/Packets.cl        lanes, packets of rays, tiles of pixels
//   Kernels/SearchRecords.cl  what a search reads, gathered from a kernel's arguments
//   Kernels/Triangles.cl      the triangle test and the leaves' triangle loops
//   Kernels/Boxes.cl          the slab test and what every walk shares
//   Kernels/WideNodes.cl      the four-wide BVH walk's steps, and its walk
//                             through triangles (Kernels/WideWalk.cl)
//   Kernels/KDTree.cl         the KD-tree walk
//   Kernels/TwoLevel.cl       the two-level walk (Kernels/WideWalk.cl again)
//   Kernels/Shading.cl        the colour of a hit
//   Kernels/Lighting.cl       the colour under the caller's lights, with shadow rays
//   Kernels/Queries.cl        the ray queries' output
//   Kernels/Launches.cl       what a work-item of each kernel does
//
// That is the CPU shape: a work-item traces a tile of pixels as packets of
// rays in vector lanes. The GPU shape (LUMIVEX_GPU_SHAPE, which the library
// defines for a GPU device: Lumivex/Context/KernelShape.h) traces one ray per
// work-item with the same parts, their lanes scalars, except for the wide
// trees' walk:
//
//   Kernels/GpuNodes.cl       the walk without a stack, in place of WideNodes.cl
//                             (its body: Kernels/GpuWalk.cl, for both levels)
//   Kernels/GpuKDTree.cl      the KD-tree walk without a stack, in place of KDTree.cl
//   Kernels/GpuLaunches.cl    one pixel or one ray per work-item
//
// Pixels are float4 RGBA at y * width + x.

#include "Kernels/Ray.cl"
#include "Kernels/Records.cl"
#include "Kernels/Packets.cl"
#include "Kernels/SearchRecords.cl"
#include "Kernels/Triangles.cl"
#include "Kernels/Boxes.cl"
#ifdef LUMIVEX_GPU_SHAPE
#include "Kernels/GpuNodes.cl"
#else
#include "Kernels/WideNodes.cl"
#endif
#ifdef LUMIVEX_GPU_SHAPE
#include "Kernels/GpuKDTree.cl"
#else
#include "Kernels/KDTree.cl"
#endif
#include "Kernels/TwoLevel.cl"
#include "Kernels/Shading.cl"
#include "Kernels/Lighting.cl"
#include "Kernels/Queries.cl"
#include "Kernels/Launches.cl"
#ifdef LUMIVEX_GPU_SHAPE
#include "Kernels/GpuLaunches.cl"
#endif

// What one work-item traces: a tile of pixels or a run of consecutive rays
// as packets (the CPU shape), or one pixel or ray (the GPU shape).
#ifdef LUMIVEX_GPU_SHAPE
#define TRACE_2D TracePixel
#define TRACE_1D TraceRay
#else
#define TRACE_2D TraceTile
#define TRACE_1D TraceConsecutive
#endif

// ---------------------------------------------------------------------------
// Kernels. Argument lists are fixed by the host dispatch (Lumivex/Render/ and
// Lumivex/Queries/). Argument 0 of every kernel is the aggregate's triangle
// buffer (Records.cl). The BVH kinds' nodes argument (FlatBVHNode records) is
// not read: the search walks the wide nodes derived from them (why they ride
// in the triangle buffer instead: Lumivex/Aggregates/DerivedRecords.h).

// Every ray against every triangle; a 1-D launch with one work-item per
// TILE_WIDTH * TILE_HEIGHT consecutive pixels (the GPU shape: per pixel).
__kernel void TraceNaive(__global const float4* triangleBuffer, __global const Ray* rays, __global float4* pixels,
                         int trisCount, int raysCount)
{
    SearchRecords records;
    EveryTriangleRecords(&records, triangleBuffer, trisCount);
    TRACE_1D(SEARCH_EVERY_TRIANGLE, &records, rays, raysCount, 0, pixels, 0);
}

// KD-tree traversal; 2-D launch with one work-item per tile (GPU shape: per pixel).
// indices: int32 triangle numbers; pmin/pmax: the tree's box.
__kernel void TraceSpatial(__global const float4* triangleBuffer, __global const Ray* rays, __global float4* pixels,
                           __global const KDNode* nodes, __global const int* indices, float4 pmin, float4 pmax,
                           int trisCount, int raysCount, int2 dimensions)
{
    SearchRecords records;
    KDTreeRecords(&records, triangleBuffer, trisCount, nodes, indices, pmin, pmax);
    TRACE_2D(SEARCH_KD_TREE, &records, 0, rays, pixels, dimensions);
}

// BVH traversal; 2-D launch with one work-item per tile (GPU shape: per pixel).
__kernel void TraceBVH(__global const float4* triangleBuffer, __global const Ray* rays, __global float4* pixels,
                       __global const float4* nodes, __global const int* indices, int trisCount, int raysCount,
                       int2 dimensions)
{
    SearchRecords records;
    WideBVHRecords(&records, triangleBuffer, trisCount, indices);
    TRACE_2D(SEARCH_WIDE_BVH, &records, 0, rays, pixels, dimensions);
}

// Two-level traversal, textured; 2-D launch with one work-item per tile (GPU shape: per pixel).
// rectangles: the atlas's rectangle table, then its tiled texels (Shading.cl).
__kernel void TraceMultiLevel(__global const float4* triangleBuffer, __global const Ray* rays,
                              __global float4* pixels, __global const float4* nodes, __global const int* indices,
                              __global const InstanceRecord* instances, __global const TriangleRecord* triangles,
                              int trisCount, int raysCount, int2 dimensions, __read_only image2d_t atlas,
                              __global const float4* rectangles)
{
    SearchRecords records;
    TwoLevelRecords(&records, triangleBuffer, trisCount, indices, instances, triangles);
    const ShadingRecords shading = {instances, triangles, rectangles, instances[0].textureCount, get_image_dim(atlas)};
    TRACE_2D(SEARCH_TWO_LEVELS, &records, &shading, rays, pixels, dimensions);
}

__kernel void QueryNaive(__global const float4* triangleBuffer, __global const Ray* rays,
                         __global QueryHitRecord* hits, int trisCount, int raysCount, int anyHit)
{
    SearchRecords records;
    EveryTriangleRecords(&records, triangleBuffer, trisCount);
    TRACE_1D(SEARCH_EVERY_TRIANGLE, &records, rays, raysCount, anyHit, 0, hits);
}

__kernel void QuerySpatial(__global const float4* triangleBuffer, __global const Ray* rays,
                           __global QueryHitRecord* hits, __global const KDNode* nodes, __global const int* indices,
                           float4 pmin, float4 pmax, int trisCount, int raysCount, int anyHit)
{
    SearchRecords records;
    KDTreeRecords(&records, triangleBuffer, trisCount, nodes, indices, pmin, pmax);
    TRACE_1D(SEARCH_KD_TREE, &records, rays, raysCount, anyHit, 0, hits);
}

__kernel void QueryBVH(__global const float4* triangleBuffer, __global const Ray* rays, __global QueryHitRecord* hits,
                       __global const float4* nodes, __global const int* indices, int trisCount, int raysCount,
                       int anyHit)
{
    SearchRecords records;
    WideBVHRecords(&records, triangleBuffer, trisCount, indices);
    TRACE_1D(SEARCH_WIDE_BVH, &records, rays, raysCount, anyHit, 0, hits);
}

__kernel void QueryMultiLevel(__global const float4* triangleBuffer, __global const Ray* rays,
                              __global QueryHitRecord* hits, __global const float4* nodes,
                              __global const int* indices, __global const InstanceRecord* instances, int trisCount,
                              int raysCount, int anyHit)
{
    SearchRecords records;
    TwoLevelRecords(&records, triangleBuffer, trisCount, indices, instances, 0);
    TRACE_1D(SEARCH_TWO_LEVELS, &records, rays, raysCount, anyHit, 0, hits);
}
