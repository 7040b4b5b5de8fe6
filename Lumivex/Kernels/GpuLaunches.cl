// What a work-item of each kernel does in the GPU shape (LUMIVEX_GPU_SHAPE):
// one ray, a "packet" of one lane (Packets.cl) loaded, searched and shaded or
// written out by the same functions as the CPU shape's packets (Launches.cl).
// The host launches one work-item per pixel or query ray.

// The 2-D trace kernels' work-item: the pixel (x, y); none past the image.
__attribute__((always_inline)) void TracePixel(int kind, const SearchRecords* records, const ShadingRecords* shading,
                                               __global const Ray* rays, __global float4* pixels, int2 dimensions)
{
    const int x = (int)get_global_id(0), y = (int)get_global_id(1);
    if (x >= dimensions.x || y >= dimensions.y)
        return;
    const int pixel = y * dimensions.x + x;
    TracePacket(kind, records, shading, rays, pixel, pixel, 0, pixels, 0);
}

// The 1-D kernels' work-item: one ray, shaded into its pixel or written to its hit.
__attribute__((always_inline)) void TraceRay(int kind, const SearchRecords* records, __global const Ray* rays,
                                             int raysCount, int anyHit, __global float4* pixels,
                                             __global QueryHitRecord* hits)
{
    const int ray = (int)get_global_id(0);
    if (ray >= raysCount)
        return;
    // Two calls, each with one output a constant: a query kernel's hits are
    // an argument, and the one call would keep the shading (with its shadow
    // rays' walk) beside the query's search, in registers a query never uses.
    if (hits)
        TracePacket(kind, records, 0, rays, ray, ray, anyHit, 0, hits);
    else if (pixels)
        TracePacket(kind, records, 0, rays, ray, ray, anyHit, pixels, 0);
}
