/*
 * Checks that the engine's float4-holding types ask for 16-byte alignment and that heap storage
 * honours it. The static_asserts fix the type alignments and the field offsets of Placement, so a
 * change there stops the build. The test then covers what they cannot: the addresses that
 * allocations really get, including arrays that a mesh or model owns.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Engine/Cameras/CameraComponent.h"
#include "Engine/Cameras/OrthoCamera.h"
#include "Engine/Cameras/PerspectiveCamera.h"
#include "Engine/Components/MaterialComponent.h"
#include "Engine/Components/MeshComponent.h"
#include "Engine/Components/SkinningComponent.h"
#include "Engine/Models/SkinnedModel.h"
#include "Engine/Scene/Entity.h"
#include "Physics/Components/CharacterComponent.h"
#include "Physics/Components/CollisionComponent.h"
#include "Physics/Components/RigidBodyComponent.h"

using namespace Engine;

// Objects holding float4 values must come from 16-byte aligned allocations;
// with these alignments, every new of them is one.
static_assert(alignof(Entity) == 16 && alignof(Transform) == 16 && alignof(Component) == 16);
// Equality is demanded, so a member with a stricter alignment would fail here as well.
static_assert(alignof(CameraComponent) == 16 && alignof(MeshComponent) == 16 && alignof(SkinningComponent) == 16 &&
              alignof(MaterialComponent) == 16 && alignof(CollisionComponent) == 16 &&
              alignof(RigidBodyComponent) == 16 && alignof(CharacterComponent) == 16);
static_assert(alignof(Camera) == 16 && alignof(PerspectiveCamera) == 16 && alignof(OrthoCamera) == 16 &&
              alignof(Frustum) == 16);
static_assert(alignof(Shape) == 16 && alignof(Box) == 16 && alignof(TriangleMesh) == 16);
// A size is a multiple of the alignment, so once an array of TriangleRecord starts on 16 bytes,
// each of its elements does.
static_assert(alignof(Mesh) == 16 && alignof(SkinnedMesh) == 16 && alignof(Model) == 16 &&
              alignof(SkinnedModel) == 16 && alignof(Texture) == 16 && alignof(TriangleRecord) == 16 &&
              alignof(BoneSample) == 16);
static_assert(alignof(RigidBodyRecord) == 16 && alignof(CharacterRecord) == 16);

// The placement block that transforms and body records share.
static_assert(offsetof(Placement, matrix) == 0 && offsetof(Placement, position) == 64 &&
              offsetof(Placement, rotation) == 80 && offsetof(Placement, scale) == 96 && sizeof(Placement) == 112);

TEST(Alignment, HeapObjectsAndArraysStartOn16Bytes)
{
    auto aligned = [](const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; };
    for (int i = 0; i < 8; ++i)
    {
        // Mixed sizes so that the allocator's own rounding does not hide a fault.
        auto padding = std::make_unique<char[]>(static_cast<size_t>(i) * 8 + 1);
        auto entity = std::make_unique<Entity>("E");
        auto record = std::make_unique<RigidBodyRecord>();
        // The mesh and the model are locals; the storage they own is what gets checked.
        Mesh mesh(static_cast<uint64_t>(i) + 1, nullptr, nullptr);
        SkinnedModel model;
        // Sized before the check, because an empty container may return a null pointer, which
        // would pass as aligned.
        model.ResizeBones(static_cast<uint32_t>(i) + 1);
        EXPECT_TRUE(aligned(entity.get()));
        EXPECT_TRUE(aligned(record.get()));
        EXPECT_TRUE(aligned(mesh.records.get()));
        EXPECT_TRUE(aligned(model.boneMatrices.data()));
    }
}
