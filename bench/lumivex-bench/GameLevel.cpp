/*
 * Builds a fixed test scene from the game's level, demon and fireball models, both as nodes and
 * instances in a Lumivex scene and as one flat list of world-space triangles. The constructor
 * loads the models, packs their textures into an atlas, turns the triangles into records and
 * places the instances; AddInstance extends both forms together, so they describe the same
 * geometry. SkinDemons can then be called repeatedly to upload the demons' records again, and
 * GetCamera gives a fixed view.
 */
#include "bench/lumivex-bench/GameLevel.h"

#include "tools/common/ImageFiles.h"
#include "tools/common/TriangleRecords.h"

#include <algorithm>
#include <stdexcept>

namespace LumivexBench
{
    namespace
    {
        constexpr int kAtlasSize = 2048; // the game's textures fit with room to spare
        constexpr int kMaxTextures = 32;
        constexpr int kStatic = 0, kDynamic = 1;

        // Matrix4 layout: groups of four floats, translation in floats 12 to 14.
        std::array<float, 16> ScaleAndMove(float scale, float x, float y, float z)
        {
            return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1};
        }

        // Treats the point as a row vector with w = 1, matching the layout above. With scale 2 and
        // a move of (10, 0, 0), the point (1, 2, 3) becomes (12, 4, 6).
        LumivexTools::Vec3 Apply(const std::array<float, 16>& m, const LumivexTools::Vec3& p)
        {
            return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                    p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
        }
    }

    GameLevel::GameLevel(LumivexCore::Context* context, const std::string& levelFolder) : mContext(context)
    {
        const LumivexTools::LoadedModel level = LumivexTools::LoadModel(levelFolder + "/level.fbx");
        const LumivexTools::LoadedModel demon = LumivexTools::LoadModel(levelFolder + "/demon.fbx");
        const LumivexTools::LoadedModel plasma = LumivexTools::LoadModel(levelFolder + "/plasma.fbx");

        mAtlas = std::make_unique<LumivexCore::AtlasImage>(context, kAtlasSize, kAtlasSize);
        mTextures = std::make_unique<LumivexCore::TexturePacker>(context, kAtlasSize, kAtlasSize, kMaxTextures,
                                                                 mAtlas.get());
        // Uploads a model's textures and returns its triangle records, which refer to them by
        // atlas id. A material without a texture keeps -1. Ids continue from one model to the
        // next, so the three models together may use at most kMaxTextures; the packer throws
        // beyond that.
        auto records = [&](const LumivexTools::LoadedModel& model) {
            std::vector<int> ids(model.diffuseTextures.size(), -1);
            for (std::size_t m = 0; m < model.diffuseTextures.size(); ++m)
            {
                if (model.diffuseTextures[m].empty())
                    continue;
                const LumivexTools::Rgba8Image image = LumivexTools::LoadRgba8(model.diffuseTextures[m], true);
                mTextures->LoadTexture(image.width, image.height, image.pixels.data(), mTextureCount);
                ids[m] = mTextureCount++;
            }
            return LumivexTools::ToTriangleRecords(model, ids);
        };
        const std::vector<float> levelRecords = records(level);
        mDemonRecords = records(demon);
        const std::vector<float> plasmaRecords = records(plasma);

        const int demonTriangles = int(demon.triangles.size());
        // Three slots per triangle, counted per node and not per instance: four demon nodes, but
        // one fireball node for all six flights. With 1000, 500 and 20 triangles that is 3 * (1000
        // + 2000 + 20) = 9060. Adding a node means raising this sum.
        const int slots = 3 * int(level.triangles.size() + 4 * demon.triangles.size() + plasma.triangles.size());
        mScene = std::make_unique<LumivexCore::Scene>(context, slots);
        mScene->SetTextureManager(mTextures.get());

        // The level in place; each demon a character of the game's size (about
        // 50 units tall) standing on the floor at its corner; fireballs in flight.
        AddInstance(AddNode(levelRecords, kStatic), ScaleAndMove(1, 0, 0, 0), level);
        // The lower bound keeps the division below defined for a model without height.
        const float demonHeight = std::max(demon.boundsMax.y - demon.boundsMin.y, 1e-3f);
        const float demonScale = 50.0f / demonHeight;
        const float corners[4][2] = {{200, 200}, {-200, 200}, {200, -200}, {-200, -200}};
        for (const auto& corner : corners)
        {
            // Each demon has a node of its own, so its triangles can be replaced separately; the
            // fireballs share one.
            const int node = AddNode(mDemonRecords, kDynamic);
            mDemonNodes.push_back(node);
            const float centreX = 0.5f * (demon.boundsMin.x + demon.boundsMax.x);
            const float centreZ = 0.5f * (demon.boundsMin.z + demon.boundsMax.z);
            // The offsets cancel the scaled centre in x and z and the scaled lowest point in y. A
            // demon reaching from y = -2 to 8 gets scale 5 and a lift of 10, so it stands from 0
            // to 50.
            AddInstance(node,
                        ScaleAndMove(demonScale, corner[0] - demonScale * centreX, -demonScale * demon.boundsMin.y,
                                     corner[1] - demonScale * centreZ),
                        demon);
        }
        const int fireball = AddNode(plasmaRecords, kStatic);
        const float flights[6][3] = {{150, 35, 150}, {90, 40, 60},   {-120, 33, 140},
                                     {-60, 38, -80}, {140, 30, -90}, {20, 45, -170}};
        for (const auto& at : flights)
            AddInstance(fireball, ScaleAndMove(1, at[0], at[1], at[2]), plasma);
        mDemonTriangles = demonTriangles;
    }

    GameLevel::~GameLevel() = default;

    // Returns the position in mNodes, which is what AddInstance expects; the scene's own index
    // comes from GetIndex.
    int GameLevel::AddNode(const std::vector<float>& records, int type)
    {
        const int slots = int(records.size() / LumivexTools::kFloatsPerTriangleRecord) * 3;
        mNodes.push_back(std::make_unique<LumivexCore::Node>(mScene.get(), slots, type));
        mNodes.back()->SetData(records.data(), slots);
        return int(mNodes.size()) - 1;
    }

    void GameLevel::AddInstance(int node, const std::array<float, 16>& transform,
                                const LumivexTools::LoadedModel& model)
    {
        const int instance = mScene->CreateInstance(mNodes[std::size_t(node)]->GetIndex());
        mScene->SetInstanceTransform(instance, transform.data());
        ++mInstanceCount;
        // Each triangle is copied, since the model is used again for further instances. Only the
        // positions are transformed; the other fields stay as loaded.
        for (LumivexTools::LoadedTriangle triangle : model.triangles)
        {
            for (LumivexTools::Vec3& p : triangle.positions)
                p = Apply(transform, p);
            mWorld.triangles.push_back(triangle);
        }
    }

    // Uploads the unchanged records to every demon node, so the work of an update is done while
    // the shape, and with it mWorld, stays the same.
    void GameLevel::SkinDemons()
    {
        const int slots = int(mDemonRecords.size() / LumivexTools::kFloatsPerTriangleRecord) * 3;
        for (int node : mDemonNodes)
            mNodes[std::size_t(node)]->SetData(mDemonRecords.data(), slots);
    }

    LumivexTools::PinholeCamera GameLevel::GetCamera() const
    {
        LumivexTools::PinholeCamera camera;
        camera.eye = {0.0f, 75.0f, 0.0f};
        camera.target = {200.0f, 45.0f, -200.0f}; // across the arena, towards a demon
        camera.verticalFov = 60.0f;
        return camera;
    }
}
