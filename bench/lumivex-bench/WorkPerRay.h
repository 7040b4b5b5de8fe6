#pragma once

// What our search did per ray on average, from one untimed pass of the
// statistics build, and the line the benchmark prints it as under a figure.

#include <cstdio>

namespace LumivexBench
{
    struct WorkPerRay
    {
        double nodes = 0.0;  // nodes entered
        double leaves = 0.0; // leaves entered
        double tests = 0.0;  // triangle tests
    };

    inline void PrintWorkPerRay(const WorkPerRay& work)
    {
        std::printf("  work per ray: %.1f nodes, %.2f leaves, %.1f triangle tests\n", work.nodes, work.leaves,
                    work.tests);
    }
}
