#pragma once

// The lights of a render as the trace kernels read them. The kernels'
// argument lists are fixed by the host interface and no buffer of theirs has
// room to spare but the rays: the w words of a ray's two differentials are
// free (the differentials are directions). So the lights ride there, one word
// per such w: word 2j in ray j's dDdx.w, word 2j + 1 in its dDdy.w. Word 0 is
// the light count (0 when there are none: exactly what "Primary" leaves
// there, so a render without lights reads the rays it generated), words 1-3
// are 0, and light i is the LightRecord in words 4 + 12i .. 15 + 12i. The
// kernels gather it into the same record (FrameLight in
// Lumivex/Kernels/Lighting.cl). Renderer::Render writes the words after the
// rays were generated, before its trace.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Math/Float4.h"

#include <cstddef>
#include <vector>

namespace Lumivex
{
    struct Light;
}

namespace LumivexCore
{
    struct alignas(16) LightRecord
    {
        float4 position;  // xyz: a point light's position; w: 1 point light, 0 directional
        float4 direction; // xyz: a directional light's unit direction towards it; w: a point light's radius
        float4 colour;    // xyz: linear intensity; w: 1 traces shadow rays, 0 does not
    };
    static_assert(sizeof(LightRecord) == 48, "LightRecord is twelve words");
    static_assert(offsetof(LightRecord, position) == 0 && offsetof(LightRecord, direction) == 16 &&
                      offsetof(LightRecord, colour) == 32,
                  "LightRecord is mirrored in Lumivex/Kernels/Records.cl");

    constexpr int kFrameLightHeaderWords = 4;
    constexpr int kLightRecordWords = int(sizeof(LightRecord) / sizeof(float));

    // Throws std::invalid_argument (naming call) unless count and lights are
    // what Renderer::SetLights accepts; the records of valid lights.
    std::vector<LightRecord> LightRecordsOf(const Lumivex::Light* lights, int count, const char* call);

    // Words of count lights, and the fewest rays that carry them.
    int FrameLightWords(int count);
    int RaysCarryingLights(int count);

    // Writes the lights into the w words of the rays' differentials of a ray
    // buffer of raysCount rays, blocking; throws std::logic_error when the
    // rays are too few to carry them.
    void WriteFrameLights(Context& context, cl::Buffer& rays, int raysCount, const std::vector<LightRecord>& lights);
}
