// Trace kernels: one per aggregate kind, all sharing the ray layout, the
// triangle test and the shading below, so that every kind shades a hit the same
// way: with the face normal and a white texture all kinds give the same image.
//
// Records read here (host declarations, checked there):
//   Ray                64 bytes, written by "Primary" in Lumivex/RayBuffer.cl
//   TriangleTransform  3 float4 per triangle, Lumivex/Aggregates/TriangleTransform.h
//   TriangleRecord     15 float4 per triangle, Lumivex/Scene/TriangleRecord.h
// Pixels are float4 RGBA at y * width + x.

// ---------------------------------------------------------------------------
// Ray: the same declaration as in Lumivex/RayBuffer.cl (separate programs).
typedef struct
{
    float4 origin;    // xyz: start point; w: near distance (hits closer than it are ignored)
    float4 direction; // xyz: unit direction; w: far distance (hits beyond it are ignored)
    float4 dDdx;      // change of the unit direction to the next pixel in x (w = 0)
    float4 dDdy;      // change of the unit direction to the next pixel in y (w = 0)
} Ray;

// Closest hit found so far along a ray.
typedef struct
{
    float t;      // ray parameter of the hit (distance along the unit direction)
    int triangle; // scene triangle number, -1 while nothing was hit
    float u, v;   // barycentric weights of p0 and p1 (p2 has 1 - u - v)
} Hit;

// Colour of a pixel whose ray hits nothing.
#define BACKGROUND_COLOUR ((float4)(0.08f, 0.09f, 0.12f, 1.0f))
#define WHITE ((float4)(1.0f, 1.0f, 1.0f, 1.0f))

// ---------------------------------------------------------------------------
// Per-pixel entry.

// Pixel of this work-item in a 2-D launch over dimensions (x, y) -> y * width + x;
// -1 for work-items outside the image.
int PixelIndex2D(int2 dimensions)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= dimensions.x || y >= dimensions.y)
        return -1;
    return y * dimensions.x + x;
}

Ray LoadRay(__global const Ray* rays, int pixel)
{
    return rays[pixel];
}

// No hit yet; the search interval ends at the ray's far distance (or nowhere
// when the camera gave none).
Hit NoHit(const Ray* ray)
{
    Hit hit;
    hit.t = ray->direction.w > ray->origin.w ? ray->direction.w : 1e30f;
    hit.triangle = -1;
    hit.u = 0.0f;
    hit.v = 0.0f;
    return hit;
}

// ---------------------------------------------------------------------------
// Triangle test through the TriangleTransform W = M^-1 of the triangle (M maps
// the unit triangle (1,0,0), (0,1,0), (0,0,0) onto p0, p1, p2 and z onto the
// normal). Its three float4 are row 2 with the last element negated, then rows
// 0 and 1. The ray meets the triangle where its image in unit space crosses
// z = 0 inside the unit triangle.
//
// A caller may pass a ray carried into another space by an affine map (origin
// and direction transformed, direction not renormalised): t then still measures
// along the original ray. Records the hit in *hit when it is closer than
// hit->t and beyond the ray's near distance; returns whether it did.
bool IntersectTriangle(__global const float4* transforms, int triangle, const Ray* ray, Hit* hit)
{
    __global const float4* w = transforms + 3 * triangle;
    const float4 row2 = w[0];
    const float4 row0 = w[1];
    const float4 row1 = w[2];
    const float3 o = ray->origin.xyz;
    const float3 d = ray->direction.xyz;

    const float dz = dot(row2.xyz, d);
    if (dz == 0.0f)
        return false; // parallel to the plane
    const float t = (row2.w - dot(row2.xyz, o)) / dz;
    if (!(t > ray->origin.w && t < hit->t))
        return false;
    const float u = dot(row0.xyz, o) + row0.w + t * dot(row0.xyz, d);
    const float v = dot(row1.xyz, o) + row1.w + t * dot(row1.xyz, d);
    if (u < 0.0f || v < 0.0f || u + v > 1.0f)
        return false;

    hit->t = t;
    hit->triangle = triangle;
    hit->u = u;
    hit->v = v;
    return true;
}

// Unit normal of the triangle's plane (row 2 of W is orthogonal to it), on the
// side of (p0 - p2) x (p1 - p2); w = 0. In the space the transforms live in.
float4 FaceNormal(__global const float4* transforms, int triangle)
{
    const float3 n = normalize(transforms[3 * triangle].xyz);
    return (float4)(n, 0.0f);
}

// ---------------------------------------------------------------------------
// Shading, shared by every kind: a two-sided surface of colour albedo under a
// sky/ground ambient, one warm key light and a headlight along the ray.
// normal is the world-space unit normal of the hit; alpha is 1.
float4 Shade(const Ray* ray, const Hit* hit, float4 normal, float4 albedo)
{
    const float3 d = ray->direction.xyz;
    float3 n = normal.xyz;
    if (dot(n, d) > 0.0f)
        n = -n; // face the viewer

    const float3 sky = (float3)(0.22f, 0.25f, 0.30f);
    const float3 ground = (float3)(0.14f, 0.12f, 0.10f);
    const float3 ambient = ground + (sky - ground) * (0.5f + 0.5f * n.y);

    const float3 keyDirection = (float3)(0.37139068f, 0.74278136f, 0.55708601f); // normalised (2, 4, 3)
    const float key = dot(n, keyDirection);
    const float3 keyLight = (float3)(0.45f, 0.41f, 0.34f) * (key > 0.0f ? key : 0.0f);

    const float headlight = 0.30f * -dot(n, d);

    const float3 colour = albedo.xyz * (ambient + keyLight + headlight);
    return (float4)(colour, 1.0f);
}

// Colour of a finished search for the untextured kinds: the face normal of the
// hit triangle and a white texture, or the background on a miss.
float4 ShadeFaceWhite(__global const float4* transforms, const Ray* ray, const Hit* hit)
{
    if (hit->triangle < 0)
        return BACKGROUND_COLOUR;
    return Shade(ray, hit, FaceNormal(transforms, hit->triangle), WHITE);
}

// ---------------------------------------------------------------------------
// Kernels. Argument lists are fixed by the host dispatch (Lumivex/Render/).

// Every ray against every triangle; 1-D launch over raysCount pixels.
__kernel void TraceNaive(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                         int trisCount, int raysCount)
{
    const int pixel = get_global_id(0);
    if (pixel >= raysCount)
        return;
    const Ray ray = LoadRay(rays, pixel);
    Hit hit = NoHit(&ray);
    for (int triangle = 0; triangle < trisCount; ++triangle)
        IntersectTriangle(transforms, triangle, &ray, &hit);
    pixels[pixel] = ShadeFaceWhite(transforms, &ray, &hit);
}

// NOT YET IMPLEMENTED: KD-tree traversal. Writes the background only.
// nodes: KDNode records; indices: int32 triangle numbers; pmin/pmax: tree box.
__kernel void TraceSpatial(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                           __global const uint2* nodes, __global const int* indices, float4 pmin, float4 pmax,
                           int trisCount, int raysCount, int2 dimensions)
{
    const int pixel = PixelIndex2D(dimensions);
    if (pixel < 0)
        return;
    pixels[pixel] = BACKGROUND_COLOUR;
}

// NOT YET IMPLEMENTED: BVH traversal. Writes the background only.
// nodes: FlatBVHNode records (64 bytes); indices: int32 triangle numbers.
__kernel void TraceBVH(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                       __global const float4* nodes, __global const int* indices, int trisCount, int raysCount,
                       int2 dimensions)
{
    const int pixel = PixelIndex2D(dimensions);
    if (pixel < 0)
        return;
    pixels[pixel] = BACKGROUND_COLOUR;
}

// NOT YET IMPLEMENTED: two-level traversal with atlas textures. Writes the
// background only. nodes: FlatBVHNode records; indices: int32 entries;
// instances: InstanceRecord (80 bytes); triangles: TriangleRecord (240 bytes);
// rectangles: atlas rectangle per texture id.
__kernel void TraceMultiLevel(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                              __global const float4* nodes, __global const int* indices,
                              __global const float4* instances, __global const float4* triangles, int trisCount,
                              int raysCount, int2 dimensions, __read_only image2d_t atlas,
                              __global const float4* rectangles)
{
    const int pixel = PixelIndex2D(dimensions);
    if (pixel < 0)
        return;
    pixels[pixel] = BACKGROUND_COLOUR;
}
