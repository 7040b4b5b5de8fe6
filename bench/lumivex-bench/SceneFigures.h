#pragma once

// The figures of one shared scene: every hierarchy's build, then, for each of
// the scene's two views (the one the kinds are compared on and the close one
// where nearly every ray hits), every kind's trace and the ray queries from
// the primary hits, side by side with Embree on the same rays.

#include "bench/lumivex-bench/Options.h"
#include "bench/lumivex-bench/SharedScenes.h"

#include <string>

namespace LumivexBench
{
    // path: the scene's model file.
    void BenchScene(const Options& options, const SharedScene& shared, const std::string& path);
}
