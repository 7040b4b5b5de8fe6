#pragma once

// One baked key of a bone's animation track, sampled once per tick at import.

#include "Engine/Math/Quaternion.h"
#include "Engine/Math/Vector4.h"

namespace Engine
{
    struct alignas(16) BoneSample
    {
        Vector4 position;
        Quaternion rotation;
        Vector4 scale;  // stored, not used by playback
        Vector4 time;   // x = sample time in ticks, other elements 0
    };
}
