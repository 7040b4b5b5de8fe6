/*
 * Builds scenes from lists of triangles, converting their number to the vertex slots the library
 * counts in, three per triangle. A HostScene owns its scene and nodes, while the context is shared
 * by the whole process. Nodes must be added before the instances that name them.
 */
#pragma once

// An internal scene for the two-level tests, with the process's compute
// context created on first use.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"

#include <memory>
#include <vector>

namespace MultiLevelTests
{
    inline LumivexCore::Context& TestContext()
    {
        if (LumivexCore::Context::Current() == nullptr)
            LumivexCore::Context::Initialize(CL_DEVICE_TYPE_CPU);
        return *LumivexCore::Context::Current();
    }

    struct HostScene
    {
        // Declared before the nodes so that it is destroyed after them; they were built with a
        // pointer to it.
        std::unique_ptr<LumivexCore::Scene> scene;
        std::vector<std::unique_ptr<LumivexCore::Node>> nodes;

        explicit HostScene(int triangleCapacity)
            : scene(std::make_unique<LumivexCore::Scene>(&TestContext(), 3 * triangleCapacity))
        {
        }

        int AddNode(const std::vector<LumivexCore::TriangleRecord>& triangles, int type)
        {
            const int slots = 3 * static_cast<int>(triangles.size());
            nodes.push_back(std::make_unique<LumivexCore::Node>(scene.get(), slots, type));
            SetTriangles(static_cast<int>(nodes.size()) - 1, triangles);
            return nodes.back()->GetIndex();
        }

        // Takes a position in nodes, which matches the scene's index while AddNode alone creates
        // nodes. An empty list leaves the node's data unchanged.
        void SetTriangles(int node, const std::vector<LumivexCore::TriangleRecord>& triangles)
        {
            if (!triangles.empty())
                nodes[node]->SetData(reinterpret_cast<const float*>(triangles.data()), 3 * static_cast<int>(triangles.size()));
        }

        int AddInstance(int node, const LumivexCore::Matrix4& transform = LumivexCore::Matrix4::Identity())
        {
            const int instance = scene->CreateInstance(node);
            scene->SetInstanceTransform(instance, transform.m);
            return instance;
        }
    };
}
