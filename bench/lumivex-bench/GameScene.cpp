/*
 * Builds a small animated scene from generated shapes and a level passed in, and poses all of it
 * for a given frame number. The constructor creates the nodes and their instances, then calls
 * Animate(0) so that the scene is posed before its first use. Animate finds the characters and
 * projectiles by index alone, so it depends on the order in which the constructor fills mNodes and
 * mInstances. Poses and transformations come from the rest pose and the frame number, not from the
 * previous frame, so frames may be requested in any order.
 */
#include "bench/lumivex-bench/GameScene.h"

#include "Lumivex/Lumivex.h"
#include "tools/common/TriangleRecords.h"

#include <cmath>

namespace LumivexBench
{
    namespace
    {
        using LumivexTools::LoadedModel;
        using LumivexTools::LoadedTriangle;
        using LumivexTools::Vec3;

        // A closed capsule-like body of rings x segments quads around the y axis.
        LoadedModel Body(int rings, int segments, float radius, float height)
        {
            LoadedModel model;
            // Ring 0 is the bottom pole at y = 0 and the last ring the top pole at y = height, so
            // the body stands on its origin. With height 1.8 and 40 rings, ring 20 lies at 0.9.
            auto point = [&](int ring, int segment) {
                const float theta = 3.1415927f * ring / rings;
                const float phi = 2.0f * 3.1415927f * segment / segments;
                return Vec3{radius * std::sin(theta) * std::cos(phi), height * 0.5f * (1.0f - std::cos(theta)),
                            radius * std::sin(theta) * std::sin(phi)};
            };
            for (int r = 0; r < rings; ++r)
                for (int s = 0; s < segments; ++s)
                {
                    // Each quad gives two triangles sharing the diagonal from a to c. At the poles
                    // one of the two shrinks to almost no area but still counts towards the total.
                    const Vec3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
                    LoadedTriangle first, second;
                    first.positions = {a, b, c};
                    second.positions = {a, c, d};
                    for (LoadedTriangle* t : {&first, &second})
                    {
                        for (int k = 0; k < 3; ++k)
                            t->normals[k] = Vec3{t->positions[k].x / radius, 0.0f, t->positions[k].z / radius};
                        model.triangles.push_back(*t);
                    }
                }
            return model;
        }

        void BoxInto(LoadedModel& model, Vec3 lo, Vec3 hi)
        {
            // Bit 0 of a corner's index selects hi.x, bit 1 hi.y and bit 2 hi.z, so corner 5 is
            // (hi.x, lo.y, hi.z). The face table relies on this numbering.
            const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                               {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
            // Corners run around each face so that the cross product of its first two edges points
            // out of the box; reversing a row would turn that side inward.
            const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
            for (const auto& f : faces)
            {
                LoadedTriangle a, b;
                a.positions = {c[f[0]], c[f[1]], c[f[2]]};
                b.positions = {c[f[0]], c[f[2]], c[f[3]]};
                model.triangles.push_back(a);
                model.triangles.push_back(b);
            }
        }

        void Translation(float* m, float x, float y, float z, float angle, float scale)
        {
            // Uniform scale and a turn about the y axis, with the offset in elements 12 to 14.
            // Angle 0 and scale 1 leave a pure translation.
            const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
            const float matrix[16] = {c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, x, y, z, 1};
            std::copy(matrix, matrix + 16, m);
        }
    }

    LoadedModel GeneratedLevel()
    {
        LoadedModel level;
        // 32 x 32 tiles of 2 units cover -32 to 32 on both axes, with their tops at y = 0.
        // Together with the 20 boxes below, at 12 triangles each, that makes 12,528 triangles.
        for (int x = -16; x < 16; ++x)
            for (int z = -16; z < 16; ++z)
                BoxInto(level, {x * 2.0f, -0.2f, z * 2.0f}, {x * 2.0f + 2.0f, 0.0f, z * 2.0f + 2.0f});
        for (int i = 0; i < 20; ++i)
            BoxInto(level, {-30.0f + 3.0f * i, 0.0f, -1.0f}, {-29.0f + 3.0f * i, 6.0f, 1.0f});
        return level;
    }

    GameScene::GameScene(const LoadedModel& level)
    {
        const LoadedModel character = Body(40, 40, 0.4f, 1.8f);  // 3,200 triangles
        const LoadedModel projectile = Body(8, 12, 0.1f, 0.2f);  // 192 triangles
        const LoadedModel prop = Body(16, 16, 0.5f, 1.0f);       // 512 triangles
        mCharacterTriangles = static_cast<int>(character.triangles.size());
        // Triangles are counted per node, not per instance: the characters count four times
        // because each has its own node, the projectile once although 64 instances share it. The
        // scene is sized from this sum at three slots per triangle, as in addNode, so another
        // node's triangles must be added here too.
        mTriangleCount = static_cast<int>(level.triangles.size() + 4 * character.triangles.size() +
                                          projectile.triangles.size() + prop.triangles.size());

        mScene = std::make_unique<Lumivex::Scene>(3 * mTriangleCount);
        mTextures = std::make_unique<Lumivex::TextureManager>(64, 64, 4);
        mScene->SetTextureManager(mTextures.get());

        auto addNode = [&](const LoadedModel& model, Lumivex::Node::Type type) {
            std::vector<float> records = LumivexTools::ToTriangleRecords(model, {});
            const int slots = 3 * static_cast<int>(model.triangles.size());
            mNodes.emplace_back(mScene->CreateNode(slots, type));
            mNodes.back()->SetData(records.data(), slots);
            return mNodes.back().get();
        };
        // The order from here on matters to Animate: instance 0 is the level, 1 to 4 are the
        // characters, 5 to 68 the projectiles and 69 the prop.
        Lumivex::Node* levelNode = addNode(level, Lumivex::Node::Static);
        mInstances.push_back(std::make_unique<Lumivex::Instance>(mScene.get(), levelNode));
        mCharacterRest = LumivexTools::ToTriangleRecords(character, {});
        for (int c = 0; c < 4; ++c)
            mInstances.push_back(std::make_unique<Lumivex::Instance>(mScene.get(), addNode(character, Lumivex::Node::Dynamic)));
        Lumivex::Node* projectileNode = addNode(projectile, Lumivex::Node::Static);
        for (int p = 0; p < 64; ++p)
            mInstances.push_back(std::make_unique<Lumivex::Instance>(mScene.get(), projectileNode));
        mInstances.push_back(std::make_unique<Lumivex::Instance>(mScene.get(), addNode(prop, Lumivex::Node::Static)));
        Animate(0);
    }

    // Defined here because the header only forward-declares the Lumivex types, and unique_ptr
    // needs them complete to delete them. Members are destroyed in reverse order: instances,
    // nodes, textures, and the scene last.
    GameScene::~GameScene() = default;

    void GameScene::Animate(int frame)
    {
        const float time = frame / 60.0f;
        // Characters: a per-vertex sway standing in for skinning.
        mCharacterPose = mCharacterRest;
        for (int c = 0; c < 4; ++c)
        {
            for (std::size_t t = 0; t < mCharacterPose.size(); t += LumivexTools::kFloatsPerTriangleRecord)
                for (int k = 0; k < 3; ++k)
                {
                    // The shift grows with the rest height, so a vertex at y = 0 stays put while
                    // one at 1.8 moves by up to 0.27 in x. Starting from the rest pose keeps the
                    // previous character's sway out of this one, as they share the buffer.
                    const float* rest = &mCharacterRest[t + 4 * k];
                    float* posed = &mCharacterPose[t + 4 * k];
                    posed[0] = rest[0] + 0.15f * rest[1] * std::sin(3.0f * time + c);
                    posed[2] = rest[2] + 0.10f * rest[1] * std::cos(2.0f * time + c);
                }
            mNodes[1 + c]->SetData(mCharacterPose.data(), 3 * mCharacterTriangles);
        }
        // Instances: characters walk in circles, projectiles fly, the prop spins.
        float matrix[16];
        for (std::size_t k = 0; k < mInstances.size(); ++k)
        {
            // Spreads the instances along their paths: at frame 60 the time is 1, so instance 2
            // has phase 1.74. The prop takes the last branch, together with the projectiles.
            const float phase = time + 0.37f * k;
            if (k == 0)
                Translation(matrix, 0, 0, 0, 0, 1);
            else if (k <= 4)
                Translation(matrix, 8.0f * std::cos(phase), 0.0f, 8.0f * std::sin(phase), phase, 1.0f);
            else
                Translation(matrix, 20.0f * std::cos(phase * 1.3f), 1.0f + 0.02f * k, 20.0f * std::sin(phase * 0.7f),
                            phase, 1.0f);
            mInstances[k]->SetTransformation(matrix);
        }
    }
}
