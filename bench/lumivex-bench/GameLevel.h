#pragma once

// The game's own scene for the trace figures: the level of Data/Level, the
// four demons where the game puts them ((±200, 25, ±200), each its own Dynamic
// node since the game re-skins them every frame) and a few fireballs, all as
// instances with their textures in one atlas, seen by the player's camera at
// eye height inside the arena. Built on the library's internal objects so that
// the incoherent case can write its own rays into the ray buffer.

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"
#include "tools/common/Camera.h"
#include "tools/common/ModelLoader.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace LumivexBench
{
    class GameLevel
    {
    public:
        // Reads level.fbx, demon.fbx and plasma.fbx and their textures from
        // levelFolder; throws std::runtime_error when one is missing.
        GameLevel(LumivexCore::Context* context, const std::string& levelFolder);
        ~GameLevel();

        // Sends the demons' triangles again, as the game's render bridge sends
        // each re-skinned mesh every frame (here: the same pose).
        void SkinDemons();

        LumivexCore::Scene* GetScene() { return mScene.get(); }
        // Every instance's triangles in world space, for the reference tracer.
        const LumivexTools::LoadedModel& GetWorldTriangles() const { return mWorld; }
        // The player's view: eye height 75 at the arena's centre, looking across it.
        LumivexTools::PinholeCamera GetCamera() const;
        int GetInstanceCount() const { return int(mInstanceCount); }
        int GetTextureCount() const { return mTextureCount; }
        int GetDemonTriangles() const { return mDemonTriangles; }

    private:
        int AddNode(const std::vector<float>& records, int type);
        void AddInstance(int node, const std::array<float, 16>& transform, const LumivexTools::LoadedModel& model);

        LumivexCore::Context* mContext;
        std::unique_ptr<LumivexCore::Scene> mScene;
        std::unique_ptr<LumivexCore::AtlasImage> mAtlas;
        std::unique_ptr<LumivexCore::TexturePacker> mTextures;
        std::vector<std::unique_ptr<LumivexCore::Node>> mNodes;
        std::vector<int> mDemonNodes;
        std::vector<float> mDemonRecords;
        LumivexTools::LoadedModel mWorld;
        int mInstanceCount = 0;
        int mTextureCount = 0;
        int mDemonTriangles = 0;
    };
}
