// Exported handles of the scene: Scene, Node and Instance.

#include "Lumivex/Lumivex.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Interface/ArgumentChecks.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Scene/TriangleRecord.h"
#include "Lumivex/Textures/TexturePacker.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Lumivex
{
    namespace
    {
        // Turns the public scene handles into calls on one core scene, which holds the triangles
        // and instances. Scene and Node each own a core object, while an Instance is only an index
        // into the scene plus two borrowed handles. A scene comes first, then its nodes, then
        // instances of those nodes. Arguments are checked before the core scene is changed.
        LumivexCore::Scene* CreateScene(int vertexCapacity)
        {
            LumivexCore::Context& context = LumivexCore::Context::Require("Scene");
            if (vertexCapacity < 3)
                throw std::invalid_argument("Scene: a capacity of " + std::to_string(vertexCapacity) +
                                            " vertex slots holds no triangle; give at least 3");
            // Division drops leftover slots: a capacity of 100 is checked as 33 triangles. The
            // test above guarantees at least one.
            LumivexCore::RequireBuffer(context, "Scene", "a store of " + std::to_string(vertexCapacity / 3) +
                                                             " triangles", uint64_t(vertexCapacity / 3),
                                       LumivexCore::kTriangleRecordBytes);
            return new LumivexCore::Scene(&context, vertexCapacity);
        }
    }

    Scene::Scene(int vertexCapacity) : mScene(CreateScene(vertexCapacity)) {}

    Scene::~Scene() { delete mScene; }

    Node* Scene::CreateNode(int vertexCount, Node::Type type)
    {
        // No capacity check happens here: the core constructor reserves the slots and throws when
        // they run out, before a public handle exists.
        auto* node = new LumivexCore::Node(mScene, vertexCount, type);
        return new Node(node);
    }

    void Scene::SetTextureManager(TextureManager* manager)
    {
        LumivexCore::RequireObject(manager, "Scene::SetTextureManager", "the texture manager");
        mScene->SetTextureManager(manager->mPacker);
    }

    Node::Node(LumivexCore::Node* node) : mNode(node) {}

    Node::~Node() { delete mNode; }

    void Node::SetData(float* data, int count)
    {
        // Null data is accepted with a count of 0, since there is nothing to copy.
        if (count > 0)
            LumivexCore::RequireObject(data, "Node::SetData", "the data");
        mNode->SetData(data, count);
    }

    // The index stays -1 until both handles and their match have been checked; a throw before then
    // adds nothing to the scene.
    Instance::Instance(Scene* scene, Node* node) : mIndex(-1), mScene(scene), mNode(node)
    {
        LumivexCore::RequireObject(scene, "Instance", "the scene");
        LumivexCore::RequireObject(node, "Instance", "the node");
        // Node indices are per scene: another scene's node would name one of
        // this scene's nodes, or none.
        if (node->mNode->GetScene() != scene->mScene)
            throw std::invalid_argument("Instance: the node belongs to another scene; create the instance in the "
                                        "scene that created the node");
        mIndex = scene->mScene->CreateInstance(node->mNode->GetIndex());
    }

    // Nothing to free: scene and node are borrowed, and the entry behind mIndex belongs to the
    // scene.
    Instance::~Instance() {}

    void Instance::SetTransformation(float* matrix)
    {
        LumivexCore::RequireObject(matrix, "Instance::SetTransformation", "the matrix");
        // Goes through the public Scene handle kept at construction, so deleting that handle
        // leaves this instance unusable.
        mScene->mScene->SetInstanceTransform(mIndex, matrix);
    }

    void Instance::SetEmission(float factor)
    {
        if (!(factor >= 0) || !std::isfinite(factor))
            throw std::invalid_argument("Instance::SetEmission: the factor " + std::to_string(factor) +
                                        " is not a finite number of at least 0");
        mScene->mScene->SetInstanceEmission(mIndex, factor);
    }

    Node* Instance::GetNode() { return mNode; }
}
