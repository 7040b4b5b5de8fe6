#pragma once

// The skeleton half of an animated import: the bone hierarchy read from the
// file's node tree, and the first animation baked into one sample per tick
// so that playback only interpolates between neighbouring samples.

#include <cstddef>
#include <vector>

#include <assimp/anim.h>
#include <assimp/scene.h>

#include "Engine/Log/Log.h"
#include "Engine/Models/SkinnedModel.h"

namespace Loaders
{
    // Sizes the model's per-bone arrays to its bone count, then walks the node
    // tree from `root`: every bone node stores its parent bone (-1 under a
    // non-bone node) and its own transformation; every other node's
    // transformation is multiplied, in walk order, into the model's node matrix.
    void ReadBoneHierarchy(const aiNode& root, Engine::SkinnedModel& model);

    // Index of the key that starts the segment holding time t: the first key
    // whose successor's time is greater than t, else 0.
    template <class Key>
    std::size_t FindKeySegment(const Key* keys, std::size_t count, double t)
    {
        for (std::size_t k = 0; k + 1 < count; ++k)
            if (keys[k + 1].mTime > t)
                return k;
        return 0;
    }

    // The integer ticks 0, 1, 2, ... below `duration`.
    std::vector<double> SampleTimes(float duration);

    // Sets the model's duration and ticks per second from `animation`, logs
    // them, and appends one sample per sample time to the track of every bone
    // that a channel animates. Channels of other nodes are ignored. Needs the
    // per-bone arrays that ReadBoneHierarchy sizes.
    // Longest animation baked, in ticks (the game's demon has 122).
    constexpr double kLongestAnimationTicks = 100000.0;
    void BakeAnimation(const aiAnimation& animation, Engine::SkinnedModel& model, Engine::Log& log);
}
