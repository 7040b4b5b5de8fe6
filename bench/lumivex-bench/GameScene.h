#pragma once

// A game-like scene for timing MultiLevel::Refresh: one static level node, four
// Dynamic "skinned" nodes of a few thousand triangles each whose triangles are
// rewritten every frame, and 70 instances (the level, the four characters, 64
// projectiles and one prop), all moved every frame.

#include "tools/common/ModelLoader.h"

#include <memory>
#include <vector>

namespace Lumivex
{
    class Scene;
    class Node;
    class Instance;
    class TextureManager;
}

namespace LumivexBench
{
    class GameScene
    {
    public:
        // level: the static level's triangles (the arena scene or a stand-in).
        explicit GameScene(const LumivexTools::LoadedModel& level);
        ~GameScene();

        // Re-skins the characters and moves every instance, as a game frame does
        // before Aggregate::Refresh.
        void Animate(int frame);

        Lumivex::Scene* GetScene() { return mScene.get(); }
        int GetDynamicTriangles() const { return 4 * mCharacterTriangles; }
        int GetInstanceCount() const { return static_cast<int>(mInstances.size()); }
        int GetTriangleCount() const { return mTriangleCount; }

    private:
        std::unique_ptr<Lumivex::Scene> mScene;
        std::unique_ptr<Lumivex::TextureManager> mTextures;
        std::vector<std::unique_ptr<Lumivex::Node>> mNodes;
        std::vector<std::unique_ptr<Lumivex::Instance>> mInstances;
        std::vector<float> mCharacterRest;   // triangle records of one character in its rest pose
        std::vector<float> mCharacterPose;   // scratch for the skinned pose
        int mCharacterTriangles = 0;
        int mTriangleCount = 0;
    };

    // A stand-in level when the arena scene is missing: a floor and walls of boxes.
    LumivexTools::LoadedModel GeneratedLevel();
}
