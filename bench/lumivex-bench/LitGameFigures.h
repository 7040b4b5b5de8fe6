#pragma once

// The game level lit as the game lights it: the moonlight and the four
// brazier fires nearest the eye, all with shadows. Ours: the textured trace
// with those lights (its shadow rays traced in the kernel); Embree's: the
// same primary rays with rtcIntersect16 (over 4 x 4 pixel tiles, coherent,
// as in the unlit figures), the shadow rays our kernel would
// trace made from its hits on the host, then traced with rtcOccluded16 and
// again with rtcOccluded1, each of our frames after one of Embree's.

#include "Lumivex/Render/FrameLights.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "tools/common/Camera.h"
#include "tools/common/ModelLoader.h"

#include <functional>
#include <vector>

namespace LumivexBench
{
    // The game's lights for an eye in its arena (Game/Lighting/ArenaLights in
    // the viewer chooses them the same way).
    std::vector<LumivexCore::LightRecord> GameLights(const LumivexTools::Vec3& eye);

    // Times `frames` lit frames of ours (litFrame traces one and waits) against
    // Embree's on the same rays and prints one line per side.
    void BenchLitGame(const std::function<void()>& litFrame, const EmbreeTracer* embree,
                      const LumivexTools::LoadedModel& world, const LumivexTools::PinholeCamera& camera,
                      const std::vector<LumivexTools::HostRay>& primary,
                      const std::vector<LumivexCore::LightRecord>& lights, int frames);
}
