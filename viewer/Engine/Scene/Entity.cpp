/*
 * Keeps both ends of the parent and child links in the entity tree and derives world matrices from
 * them. AddChild writes both ends, while RemoveChild edits only the parent's list, so a caller
 * that detaches an entity must settle `parent` itself. Deleting an entity deletes its whole
 * subtree.
 */
#include "Engine/Scene/Entity.h"

#include <algorithm>

namespace Engine
{
    Entity::Entity(const std::string& entityName, Entity* parentEntity) : name(entityName)
    {
        if (parentEntity)
            parentEntity->AddChild(this);
    }

    Entity::~Entity()
    {
        // Each child's destructor removes it from `children`: iterate a copy.
        std::vector<Entity*> doomed = children;
        for (Entity* child : doomed)
            delete child;
        children.clear();

        if (parent)
        {
            Entity* oldParent = parent;
            parent = nullptr;
            // Passes false because this object is already being destroyed; true would delete it a
            // second time.
            oldParent->RemoveChild(this, false);
        }
        if (destroyCallback)
            destroyCallback(destroyArgument);
        components.Clear();
    }

    void Entity::Update(float dt)
    {
        transform.Update();
        for (auto& [typeId, component] : components)
            component->Update(dt);
    }

    void Entity::AddChild(Entity* child)
    {
        if (child->parent)
            child->parent->RemoveChild(child, false);
        child->parent = this;
        children.push_back(child);
    }

    void Entity::RemoveChild(Entity* child, bool destroy)
    {
        children.erase(std::remove(children.begin(), children.end(), child), children.end());
        if (destroy)
            delete child;
    }

    Matrix4 Entity::GetWorldMatrix()
    {
        std::vector<const Matrix4*> chain; // self first, root last
        for (Entity* e = this; e; e = e->parent)
            chain.push_back(&e->transform.matrix);
        Matrix4 world = IdentityMatrix();
        // From the root down: for root R, parent P and self S this gives ((I * R) * P) * S.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            world = Multiply(world, **it);
        return world;
    }
}
