/*
 * Pins the text form in which shapes and physics components are written and read back. A shape
 * writes its type number on one line and its parameters on the next. A component starts with its
 * own name, and a collision component then appends its shape's text, whose type number decides
 * which shape class it holds after reading.
 */
#include <gtest/gtest.h>

#include "Physics/Components/CharacterComponent.h"
#include "Physics/Components/CollisionComponent.h"
#include "Physics/Components/RigidBodyComponent.h"

using namespace Engine;

TEST(ShapeText, EveryShapeWritesTypeThenParameters)
{
    Box box({1, 2, 3, 1});
    Capsule capsule(15, 25);
    Cone cone(2, 4);
    Cylinder cylinder({1, 5, 1, 1});
    Sphere sphere(0.5f);
    TriangleMesh mesh;
    mesh.triangleCount = 12;
    mesh.stride = 80;
    const std::pair<const Shape*, const char*> cases[] = {
        {&box, "0\n1 2 3 1\n"},     {&capsule, "1\n15 25\n"}, {&cone, "3\n2 4\n"},
        {&cylinder, "5\n1 5 1 1\n"}, {&sphere, "6\n0.5\n"},    {&mesh, "7\n12 80\n"},
    };
    for (const auto& [shape, text] : cases)
        EXPECT_EQ(text, shape->ToString());
}

TEST(ShapeText, FromStringReadsParametersAndTriangleMeshOnlyItsType)
{
    Capsule capsule;
    capsule.FromString("1\n3 7\n");
    EXPECT_EQ(3.0f, capsule.radius);
    EXPECT_EQ(7.0f, capsule.height);

    TriangleMesh mesh;
    // The text offers 99 triangles, but the count stays 0: the text carries no vertices that could
    // back it.
    mesh.FromString("7\n99 80\n");
    EXPECT_EQ(0u, mesh.triangleCount);
    EXPECT_EQ(7, mesh.type);
}

TEST(CollisionComponentText, RoundTripAndTypeChange)
{
    CollisionComponent component(new Sphere(2.0f));
    EXPECT_EQ("CollisionComponent\n6\n2\n", component.ToString());

    // Type 0 differs from the sphere's 6, so the component replaces its shape object. Pointers
    // taken from it earlier are stale, hence the fresh get() after each read.
    component.FromString("CollisionComponent\n0\n4 5 6 1\n");
    auto* box = dynamic_cast<Box*>(component.shape.get());
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(5.0f, box->halfExtents.y);

    component.FromString("CollisionComponent\n7\n");
    auto* mesh = dynamic_cast<TriangleMesh*>(component.shape.get());
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(nullptr, mesh->vertices);
    EXPECT_EQ(0u, mesh->triangleCount);

    // 2 and 4 name no shape class: the shape is kept.
    component.FromString("CollisionComponent\n4\n");
    EXPECT_NE(nullptr, dynamic_cast<TriangleMesh*>(component.shape.get()));
}

TEST(CollisionComponentText, NewDefaultShapesHaveUnitSizes)
{
    CollisionComponent component(new Sphere(2.0f));
    // There is no parameter line here, so the sizes checked below are those the newly made capsule
    // starts with.
    component.FromString("CollisionComponent\n1\n");
    auto* capsule = dynamic_cast<Capsule*>(component.shape.get());
    ASSERT_NE(nullptr, capsule);
    EXPECT_EQ(1.0f, capsule->radius);
    EXPECT_EQ(1.0f, capsule->height);
}

TEST(RigidBodyComponentText, MassOnTheSecondLine)
{
    RigidBodyComponent component(new RigidBodyRecord);
    component.body->mass = 2.5f;
    EXPECT_EQ("RigidBodyComponent\n2.5\n", component.ToString());
    component.FromString("RigidBodyComponent\n7\n");
    EXPECT_EQ(7.0f, component.body->mass);
}

TEST(CharacterComponentText, OnlyTheTypeName)
{
    CharacterComponent component(15, 25, 5, new CharacterRecord);
    EXPECT_EQ("CharacterComponent\n", component.ToString());
    // The numbers after the name are ignored, so the radius stays 15 and does not become 1.
    component.FromString("CharacterComponent\n1 2 3\n");
    EXPECT_EQ(15.0f, component.radius);
    EXPECT_EQ(0, component.reserved);
    EXPECT_EQ(IdentityMatrix(), component.character->matrix);
}
