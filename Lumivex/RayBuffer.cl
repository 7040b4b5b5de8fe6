// Primary ray generation.
//
// A ray is 64 bytes; the same struct is declared at the top of
// Lumivex/Renderer.cl, which reads what this file writes (the two programs are
// built separately, from one source file each, so neither can include the other).
typedef struct
{
    float4 origin;    // xyz: start point; w: near distance (hits closer than it are ignored)
    float4 direction; // xyz: unit direction; w: far distance (hits beyond it are ignored)
    float4 dDdx;      // change of the unit direction to the next pixel in x (w = 0)
    float4 dDdy;      // change of the unit direction to the next pixel in y (w = 0)
} Ray;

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
