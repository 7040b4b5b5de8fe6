#pragma once

// How much light a frame may trace. Fixed, it is the given number of point
// lights with shadows besides the moonlight's. Automatic (the default), it
// follows the frame rate: every half second of frames it takes one step down
// while frames run slower than 60 per second, and one step up while they run
// faster than 70, from the moonlight without shadows and no point light up to
// the moonlight with shadows and MaxAutoPointLights point lights. The lights
// of a frame cost more rays the more of the view they reach, so the budget
// keeps the frame rate where the view allows it.

#include <cstdint>

namespace Game
{
    constexpr int MaxAutoPointLights = 6;

    class LightBudget
    {
    public:
        // pointLights < 0: automatic, starting at 4 point lights.
        explicit LightBudget(int pointLights);

        int PointLights() const;
        bool MoonShadows() const { return level > 0; }
        bool Automatic() const { return automatic; }

        // Counts a frame of the given length; an automatic budget may step.
        void Observe(int64_t frameMicroseconds);

    private:
        bool automatic;
        int level;            // 0: moonlight without shadows; 1 + n: with shadows and n point lights
        int64_t frames = 0;   // since the last step
        int64_t sum = 0;      // their microseconds
    };
}
