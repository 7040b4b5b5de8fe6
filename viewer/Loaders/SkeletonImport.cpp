/*
 * Fills a skinned model's skeleton and animation tracks from Assimp's node tree and animation
 * channels. Both steps match nodes to bones by name through the model's boneIndex, which must be
 * filled beforehand. The hierarchy comes first, because it sizes the per-bone arrays that baking
 * appends to. Baking then evaluates each matching channel at whole ticks, blending between the two
 * keys around each tick.
 */
#include "Loaders/SkeletonImport.h"

#include "Engine/Math/Quaternion.h"
#include "Loaders/LoaderLog.h"
#include "Loaders/SceneMatrices.h"

namespace Loaders
{
    namespace
    {
        // Visits the tree depth first, a node before its children. `parent` is the bone index of
        // the direct parent node, or -1 when that node is not a bone.
        void WalkNode(const aiNode& node, int parent, Engine::SkinnedModel& model)
        {
            // Stays -1 for a non-bone node, so a bone below it gets no parent even when another
            // bone sits higher up.
            int childParent = -1;
            auto bone = model.boneIndex.find(node.mName.C_Str());
            if (bone == model.boneIndex.end())
            {
                // Matrix products depend on order, so changing the order of the walk would change
                // the accumulated matrix.
                model.nodeMatrix = Engine::Multiply(model.nodeMatrix, ToMatrix(node.mTransformation));
            }
            else
            {
                const std::uint32_t b = bone->second;
                // Every index in boneIndex has to be below the bone count the arrays were sized
                // to.
                model.parents[b] = parent;
                model.nodeMatrices[b] = std::make_unique<Engine::Matrix4>(ToMatrix(node.mTransformation));
                childParent = static_cast<int>(b);
            }
            for (unsigned i = 0; i < node.mNumChildren; ++i)
                WalkNode(*node.mChildren[i], childParent, model);
        }

        // Where t falls in a track: the two keys around it and the blend factor.
        // Outside the keys the nearer end key is held, so a track that starts
        // late or ends early neither extrapolates nor divides by zero.
        struct Segment
        {
            std::size_t from = 0, to = 0;
            float factor = 0.0f;
        };

        // Needs at least one key, in ascending time order; the samplers deal with empty tracks
        // before calling it.
        template <class Key>
        Segment LocateSegment(const Key* keys, std::size_t count, double t)
        {
            Segment segment;
            // The default segment holds key 0 with factor 0, which also serves a track of a single
            // key.
            if (count < 2 || t <= keys[0].mTime)
                return segment;
            if (t >= keys[count - 1].mTime)
            {
                segment.from = segment.to = count - 1;
                return segment;
            }
            // Here t lies strictly between the first and last key times, so a successor later than
            // t exists and its segment has a length above zero.
            segment.from = FindKeySegment(keys, count, t);
            segment.to = segment.from + 1;
            const double t0 = keys[segment.from].mTime, t1 = keys[segment.to].mTime;
            // With keys at 0, 10 and 20 and t = 12, the segment runs from key 1 to key 2 and the
            // factor is 0.2.
            segment.factor = static_cast<float>((t - t0) / (t1 - t0));
            return segment;
        }

        // Serves positions and scales alike; `fallback` is what a track without keys yields at
        // every tick.
        Engine::Vector4 SampleVector(const aiVectorKey* keys, std::size_t count, double t, Engine::Vector4 fallback)
        {
            if (count == 0)
                return fallback;
            const Segment s = LocateSegment(keys, count, t);
            const Engine::Vector4 a = ToPoint(keys[s.from].mValue), b = ToPoint(keys[s.to].mValue);
            Engine::Vector4 result = a + (b - a) * s.factor;
            result.w = 1.0f;
            return result;
        }

        Engine::Quaternion SampleRotation(const aiQuatKey* keys, std::size_t count, double t)
        {
            if (count == 0)
                return Engine::IdentityQuaternion();
            const Segment s = LocateSegment(keys, count, t);
            // A held end key is returned as stored, with no interpolation.
            if (s.from == s.to)
                return ToQuaternion(keys[s.from].mValue);
            return Engine::Slerp(ToQuaternion(keys[s.from].mValue), ToQuaternion(keys[s.to].mValue), s.factor);
        }
    }

    void ReadBoneHierarchy(const aiNode& root, Engine::SkinnedModel& model)
    {
        model.ResizeBones(model.boneCount);
        WalkNode(root, -1, model);
    }

    // The end itself is left out: 2.5 gives 0, 1, 2, and 3.0 gives the same three. A duration of 0
    // gives no times. The duration must be finite for the loop to end, which BakeAnimation checks
    // before calling.
    std::vector<double> SampleTimes(float duration)
    {
        std::vector<double> times;
        for (double t = 0.0; t < duration; t += 1.0)
            times.push_back(t);
        return times;
    }

    void BakeAnimation(const aiAnimation& animation, Engine::SkinnedModel& model, Engine::Log& log)
    {
        model.duration = static_cast<float>(animation.mDuration);
        model.ticksPerSecond = static_cast<float>(animation.mTicksPerSecond);
        log.Write(kModelLogTag, "Debug: found animation '" + std::string(animation.mName.C_Str()) +
                                    "' with duration and ticks per second of: (" + FormatLogFloat(model.duration) +
                                    ", " + FormatLogFloat(model.ticksPerSecond) + ")");
        // One sample is baked per tick: a damaged file claiming a length no
        // animation of the game comes near (or none that is finite) would take
        // minutes and gigabytes, or never end. It is baked as one of no length.
        if (!(animation.mDuration >= 0.0 && animation.mDuration <= kLongestAnimationTicks))
        {
            // The negated test also brings a NaN duration here, since both of its comparisons are
            // false.
            log.Write(kModelLogTag, "Error: animation '" + std::string(animation.mName.C_Str()) + "' lasts " +
                                        FormatLogFloat(model.duration) + " ticks; at most " +
                                        std::to_string(int(kLongestAnimationTicks)) + " are baked");
            // The ticks per second stay as read, and no track receives samples.
            model.duration = 0.0f;
            return;
        }

        // The times are shared by every channel, so sample i of a freshly filled track belongs to
        // tick i.
        const std::vector<double> times = SampleTimes(model.duration);
        for (unsigned c = 0; c < animation.mNumChannels; ++c)
        {
            const aiNodeAnim& channel = *animation.mChannels[c];
            auto bone = model.boneIndex.find(channel.mNodeName.C_Str());
            // The size test also skips bones that have no track, as when the per-bone arrays were
            // not sized.
            if (bone == model.boneIndex.end() || bone->second >= model.samples.size())
                continue;

            std::vector<Engine::BoneSample>& track = model.samples[bone->second];
            track.reserve(track.size() + times.size());
            for (double t : times)
            {
                Engine::BoneSample sample;
                // The three key lists are independent and may differ in length. A missing one
                // gives the origin, no rotation or a scale of 1, so a channel that only rotates
                // still yields complete samples.
                sample.position = SampleVector(channel.mPositionKeys, channel.mNumPositionKeys, t, {0, 0, 0, 1});
                sample.rotation = SampleRotation(channel.mRotationKeys, channel.mNumRotationKeys, t);
                sample.scale = SampleVector(channel.mScalingKeys, channel.mNumScalingKeys, t, {1, 1, 1, 1});
                sample.time = {static_cast<float>(t), 0.0f, 0.0f, 0.0f};
                track.push_back(sample);
            }
        }
    }
}
