// Exported handles of the scene: Scene, Node and Instance.

#include "Lumivex/Lumivex.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Textures/TexturePacker.h"

namespace Lumivex
{
    Scene::Scene(int vertexCapacity)
        : mScene(new LumivexCore::Scene(&LumivexCore::Context::Require("Scene"), vertexCapacity))
    {
    }

    Scene::~Scene() { delete mScene; }

    Node* Scene::CreateNode(int vertexCount, Node::Type type)
    {
        auto* node = new LumivexCore::Node(mScene, vertexCount, type);
        return new Node(node);
    }

    void Scene::SetTextureManager(TextureManager* manager) { mScene->SetTextureManager(manager->mPacker); }

    Node::Node(LumivexCore::Node* node) : mNode(node) {}

    Node::~Node() { delete mNode; }

    void Node::SetData(float* data, int count) { mNode->SetData(data, count); }

    Instance::Instance(Scene* scene, Node* node)
        : mIndex(scene->mScene->CreateInstance(node->mNode->GetIndex())), mScene(scene), mNode(node)
    {
    }

    Instance::~Instance() {}

    void Instance::SetTransformation(float* matrix) { mScene->mScene->SetInstanceTransform(mIndex, matrix); }

    Node* Instance::GetNode() { return mNode; }
}
