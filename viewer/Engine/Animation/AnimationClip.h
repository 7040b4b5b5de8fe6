#pragma once

namespace Engine
{
    // A range of animation ticks played by a SkinningComponent.
    struct AnimationClip
    {
        float start = 0.0f; // ticks
        float end = 0.0f;   // ticks
        bool loop = false;  // at the end: back to start, or hold the last frame
    };
}
