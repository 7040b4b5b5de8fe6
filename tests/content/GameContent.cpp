/*
 * Loads the four models once through one loader and one set of managers, and finds the texture
 * entry a mesh uses.
 */
#include "GameContent.h"

#include "Loaders/ModelLoader.h"

namespace Content
{
    GameContent& Loaded()
    {
        // The initialiser of a local static runs once. The object is never deleted, so references
        // to it stay valid until the process ends.
        static GameContent* content = [] {
            auto* c = new GameContent;
            Loaders::ModelLoader loader(&c->log, &c->models, &c->meshes, &c->textures);
            // The files name their textures by bare file name, so no asset root is involved.
            c->level = loader.LoadModel(kLevel, "", true);
            c->collision = loader.LoadModel(kLevelCollision, "", true);
            Engine::Model* demon = loader.LoadModel(kDemon, "", false);
            // A demon that loads without the skinned flag is treated like a failed load.
            c->demon = demon && demon->skinned ? static_cast<Engine::SkinnedModel*>(demon) : nullptr;
            c->fireball = loader.LoadModel(kFireball, "", true);
            return c;
        }();
        return *content;
    }

    const Engine::ResourceEntry<Engine::Texture>* MeshTexture(const Engine::Model& model, size_t mesh)
    {
        if (mesh >= model.meshTextures.size() || model.meshTextures[mesh].empty())
            return nullptr;
        return model.meshTextures[mesh][0];
    }
}
