// The path tracer's random numbers and diffuse directions.

#include "Sampling.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using namespace PathTracer;

    TEST(CosineDirection, LeavesAboveTheSurfaceWithTheCosineWeightedMean)
    {
        // Over a grid of (u1, u2) the mean cosine to the normal is 2/3 for
        // cosine-weighted directions (1/2 were they spread evenly).
        for (const Vec3 normal : {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Unit({-0.3f, -0.5f, 0.8f})})
        {
            SCOPED_TRACE(std::to_string(normal.x) + ", " + std::to_string(normal.y) + ", " + std::to_string(normal.z));
            constexpr int kSteps = 64;
            double cosines = 0.0;
            for (int i = 0; i < kSteps; ++i)
                for (int j = 0; j < kSteps; ++j)
                {
                    const Vec3 d = CosineDirection(normal, (i + 0.5f) / kSteps, (j + 0.5f) / kSteps);
                    ASSERT_NEAR(Length(d), 1.0f, 1e-5f);
                    ASSERT_GT(Dot(d, normal), 0.0f);
                    cosines += Dot(d, normal);
                }
            EXPECT_NEAR(cosines / (kSteps * kSteps), 2.0 / 3.0, 1e-3);
        }
    }

    TEST(Random, EveryPartOfTheKeyChangesTheNumber)
    {
        // Numbers that ignored the bounce, say, would send every bounce of a
        // path the same way.
        const float numbers[] = {Random(7, 2, 1, 0), Random(8, 2, 1, 0), Random(7, 3, 1, 0), Random(7, 2, 2, 0),
                                 Random(7, 2, 1, 1)};
        EXPECT_EQ(std::set<float>(std::begin(numbers), std::end(numbers)).size(), std::size(numbers));
        for (float number : numbers)
        {
            EXPECT_GE(number, 0.0f);
            EXPECT_LT(number, 1.0f);
        }
    }
}
