// Render-target kernels. Pixels are float4 RGBA, pixel index y * width + x.

// One work-item per pixel; the range may be padded by the driver.
__kernel void ClearColor(__global float4* pixels, float4 colour, int pixelCount)
{
    const int i = get_global_id(0);
    if (i < pixelCount)
        pixels[i] = colour;
}
