// One ray of the ray buffer: 64 bytes per pixel index y * width + x, written
// by "Primary" (Lumivex/RayBuffer.cl) and read by the trace kernels
// (Lumivex/Renderer.cl); the host's RayRecord (Lumivex/Rays/RayRecord.h).
// Both programs include this file, so the ray is declared once.
typedef struct
{
    float4 origin;    // xyz: start point; w: near distance (hits closer than it are ignored)
    float4 direction; // xyz: unit direction; w: far distance (hits beyond it are ignored)
    float4 dDdx;      // change of the unit direction to the next pixel in x (w = 0)
    float4 dDdy;      // change of the unit direction to the next pixel in y (w = 0)
} Ray;
