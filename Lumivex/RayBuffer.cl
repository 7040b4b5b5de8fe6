// Primary ray generation.

#include "Kernels/Ray.cl"

// One ray per pixel (x, y), stored at y * width + x. The pixel looks through
// the point x + 0.5 - width/2 along right and y + 0.5 - height/2 along up at the
// focal distance, so row 0 is the bottom of the view and column 0 its left.
// aspect and invHalfDim are part of the interface; the pixel-unit basis
// already carries the aspect ratio.
__kernel void Primary(__global Ray* rays, float4 origin, float4 forward, float4 right, float4 up, float2 halfDim,
                      float2 invHalfDim, float nearDistance, float farDistance, float aspect, int2 dim,
                      float4 differentialX, float4 differentialY)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= dim.x || y >= dim.y)
        return;

    float4 direction = forward + right * ((float)x + 0.5f - halfDim.x) + up * ((float)y + 0.5f - halfDim.y);
    direction.w = 0.0f;
    direction = normalize(direction);

    Ray ray;
    ray.origin = (float4)(origin.xyz, nearDistance);
    ray.direction = (float4)(direction.xyz, farDistance);
    ray.dDdx = differentialX;
    ray.dDdy = differentialY;
    rays[y * dim.x + x] = ray;
}
