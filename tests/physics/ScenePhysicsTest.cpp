/*
 * Tests physics as a scene runs it. Each test builds entities with physics components,
 * StartPhysics turns those into Bullet bodies and character controllers, Update steps them, and
 * StopPhysics takes them down again. Placement and components are set before StartPhysics, since
 * that is when bodies are made from them. The tests keep raw pointers to the records they gave to
 * the components and read the outcome through them, so those pointers are good while the entities
 * live.
 */
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include "Engine/Components/MeshComponent.h"
#include "Engine/Scene/Scene.h"
#include "Physics/Components/CharacterComponent.h"
#include "Physics/Components/CollisionComponent.h"
#include "Physics/Components/RigidBodyComponent.h"
#include "Physics/PhysicsWorld.h"

#include "BulletAllocations.h"

using namespace Engine;

namespace
{
    // Hands the new entity over to the scene and returns a pointer for the test to use. The -1
    // stands where a child passes its parent's id.
    Entity* AddRoot(Scene& scene, const std::string& name)
    {
        auto* entity = new Entity(name);
        scene.AddEntity(entity, -1, false);
        return entity;
    }

    // Adds the two components a rigid body needs; with the collision part absent no body is made.
    // Record and shape are handed to the components, and no Bullet object exists until
    // StartPhysics. The record's placement is not set here because it is taken from the entity
    // then.
    RigidBodyRecord* AddBody(Entity* entity, Shape* shape, float mass)
    {
        auto* record = new RigidBodyRecord;
        record->mass = mass;
        entity->GetComponents().AddComponent<RigidBodyComponent>(record);
        entity->GetComponents().AddComponent<CollisionComponent>(shape);
        return record;
    }

    // Hands the record to the component. Its ghost and controller are there to use once
    // StartPhysics has run.
    CharacterRecord* AddCharacter(Entity* entity, float radius, float height, float step)
    {
        auto* record = new CharacterRecord;
        entity->GetComponents().AddComponent<CharacterComponent>(radius, height, step, record);
        return record;
    }
}

TEST(ScenePhysics, BodyStartsAtTheEntityWorldPlacement)
{
    Scene scene;
    Entity* crate = AddRoot(scene, "Crate");
    Transform& t = *crate->GetTransform();
    t.position = {2.5f, 0, 0, 1}; // the local matrix scales the translation: world x = 5
    t.scale = {2, 2, 2, 1};
    t.Update();
    RigidBodyRecord* record = AddBody(crate, new Box({1, 1, 1, 1}), 1.0f);

    scene.StartPhysics();
    EXPECT_EQ(1, scene.physicsRunning);
    EXPECT_TRUE(scene.Physics()->running);
    // 2.5 * 2 = 5: the start comes from the entity's matrix and not from the position field of its
    // transform.
    EXPECT_FLOAT_EQ(5.0f, record->position.x);
    EXPECT_EQ(0.0f, record->position.y);
    EXPECT_EQ(1.0f, record->position.w);
    EXPECT_FLOAT_EQ(2.0f, record->scale.x);
    EXPECT_FLOAT_EQ(2.0f, record->scale.y);
    EXPECT_FLOAT_EQ(2.0f, record->scale.z);
    EXPECT_EQ(1.0f, record->scale.w);
    // The scale of 2 sits in the same matrix as the rotation and must not leak into it, so the
    // rotation stays the identity.
    EXPECT_NEAR(1.0f, record->rotation.w, 1e-6f);
    EXPECT_NEAR(0.0f, record->rotation.x, 1e-6f);
    ASSERT_NE(nullptr, record->rigidBody);
    EXPECT_FLOAT_EQ(5.0f, record->rigidBody->getWorldTransform().getOrigin().x());
    scene.StopPhysics();
}

TEST(ScenePhysics, RotatedParentGivesTheBodyItsWorldRotation)
{
    Scene scene;
    Entity* holder = AddRoot(scene, "Holder");
    holder->transform.rotation = AxisAngle({0, 1, 0, 0}, 0.5f);
    holder->transform.Update();
    // The child has no rotation of its own, so the half radian found in its record can only come
    // from the parent.
    auto* child = new Entity("Child", holder);
    scene.AddEntity(child, holder->id, true);
    RigidBodyRecord* record = AddBody(child, new Sphere(1.0f), 0.0f);

    scene.StartPhysics();
    Quaternion expected = AxisAngle({0, 1, 0, 0}, 0.5f);
    EXPECT_NEAR(expected.y, record->rotation.y, 1e-5f);
    EXPECT_NEAR(expected.w, record->rotation.w, 1e-5f);
    scene.StopPhysics();
}

TEST(ScenePhysics, CharacterGhostStartsAtTheLocalPosition)
{
    Scene scene;
    Entity* player = AddRoot(scene, "Player");
    player->transform.position = {0, 50, 0, 1};
    player->transform.Update();
    CharacterRecord* record = AddCharacter(player, 15, 25, 5);

    scene.StartPhysics();
    ASSERT_NE(nullptr, record->ghost);
    ASSERT_NE(nullptr, record->controller);
    Vector4 position = record->Position();
    EXPECT_EQ(0.0f, position.x);
    EXPECT_EQ(50.0f, position.y);
    EXPECT_EQ(0.0f, position.z);
    EXPECT_EQ(btCollisionObject::CF_CHARACTER_OBJECT, record->ghost->getCollisionFlags());
    EXPECT_EQ(btBroadphaseProxy::CharacterFilter, record->ghost->getBroadphaseHandle()->m_collisionFilterGroup);
    // A kinematic character is not pulled by the world's gravity, so its controller needs its own.
    // The value matches the 20 units per second squared at which the bodies fall.
    EXPECT_EQ(btVector3(0, -20, 0), record->controller->getGravity());
    scene.StopPhysics();
}

TEST(ScenePhysics, WalkDirectionMovesTheCharacterPerStep)
{
    Scene scene;
    Entity* player = AddRoot(scene, "Player");
    player->transform.position = {0, 50, 0, 1};
    CharacterRecord* record = AddCharacter(player, 15, 25, 5);
    scene.StartPhysics();
    // The direction is a distance per step, not a speed: one Update moves the character by 1 in x
    // and 2 in z, where a speed would give 1/60 and 2/60.
    record->SetWalkDirection({1, 0, 2, 1}); // the fourth element is not passed on
    scene.Update(1.0f / 60.0f);
    Vector4 position = record->Position();
    EXPECT_NEAR(1.0f, position.x, 1e-4f);
    EXPECT_NEAR(2.0f, position.z, 1e-4f);
    EXPECT_LT(position.y, 50.0f); // and it falls
    scene.StopPhysics();
}

TEST(ScenePhysics, RigidBodyWithoutCollisionGetsNoBodyButACharacterStill)
{
    Scene scene;
    // This entity has a rigid body and a character but no collision component. Only the rigid body
    // half is skipped; the one below has nothing else, so the world ends up with no bodies and one
    // ghost.
    Entity* hybrid = AddRoot(scene, "Hybrid");
    auto* record = new RigidBodyRecord;
    hybrid->GetComponents().AddComponent<RigidBodyComponent>(record);
    CharacterRecord* character = AddCharacter(hybrid, 1, 1, 1);
    Entity* lonely = AddRoot(scene, "Lonely");
    lonely->GetComponents().AddComponent<RigidBodyComponent>(new RigidBodyRecord);

    scene.StartPhysics();
    EXPECT_EQ(nullptr, record->rigidBody);
    EXPECT_TRUE(scene.Physics()->bodies.empty());
    EXPECT_NE(nullptr, character->ghost);
    EXPECT_EQ(1u, scene.Physics()->ghosts.size());
    scene.StopPhysics();
}

TEST(ScenePhysics, TriangleMeshShapeCollidesWithTheEntityMesh)
{
    ResourceManager<Mesh> meshes;
    TriangleRecord floor{};
    // This corner order makes the floor face up (+y). It matters because a ray passes through a
    // triangle seen from behind, and the ray below comes from above.
    floor.positions[0] = {-100, 0, -100, 1};
    floor.positions[1] = {0, 0, 100, 1};
    floor.positions[2] = {100, 0, -100, 1};
    Mesh* mesh = meshes.Add("Level_Col_floor", new Mesh(1, &floor, nullptr));

    Scene scene;
    Entity* level = AddRoot(scene, "Level_Col_floor");
    level->GetComponents().AddComponent<MeshComponent>(mesh, &meshes);
    // Left empty on purpose of the test: StartPhysics fills in count, stride and vertices from the
    // entity's mesh.
    auto* shape = new TriangleMesh;
    RigidBodyRecord* record = AddBody(level, shape, 0.0f);

    scene.StartPhysics();
    EXPECT_FALSE(shape->indexed);
    EXPECT_EQ(1u, shape->triangleCount);
    EXPECT_EQ(80u, shape->stride);
    // The same address, so the shape reads the mesh's own records and not a copy. The mesh
    // therefore has to outlive the shape's use of them.
    EXPECT_EQ(reinterpret_cast<const float*>(mesh->records.get()), shape->vertices);
    EXPECT_EQ(btVector3(0, 0, 0), record->rigidBody->getLocalInertia());
    float distance = -1.0f;
    ASSERT_TRUE(scene.Physics()->RayTest({0, 30, 0, 1}, {0, -1, 0, 0}, distance));
    EXPECT_NEAR(30.0f, distance, 1e-3f);
    scene.StopPhysics();
    scene.root.reset(); // components give their mesh references back while the manager lives
}

TEST(ScenePhysics, TriangleMeshWithoutMeshComponentIsEmpty)
{
    Scene scene;
    Entity* ghostLevel = AddRoot(scene, "Empty");
    RigidBodyRecord* record = AddBody(ghostLevel, new TriangleMesh, 0.0f);
    scene.StartPhysics();
    ASSERT_NE(nullptr, record->rigidBody);
    ASSERT_EQ(1u, scene.Physics()->triangleMeshes.size());
    // A body is still made for a mesh with no triangles, but it gets Bullet's empty shape in place
    // of a triangle mesh shape.
    EXPECT_EQ(0, scene.Physics()->triangleMeshes[0]->getNumTriangles());
    EXPECT_EQ(EMPTY_SHAPE_PROXYTYPE, record->rigidBody->getCollisionShape()->getShapeType());
    float distance = -1.0f;
    EXPECT_FALSE(scene.Physics()->RayTest({0, 0, 0, 1}, {0, -1, 0, 0}, distance));
    // Stepping must also work with the empty shape in the world.
    scene.Update(1.0f / 60.0f);
    scene.StopPhysics();
}

TEST(ScenePhysics, StopPhysicsTearsEverythingDown)
{
    Scene scene;
    Entity* crate = AddRoot(scene, "Crate");
    crate->transform.position = {0, 10, 0, 1};
    crate->transform.Update();
    RigidBodyRecord* body = AddBody(crate, new Sphere(1.0f), 1.0f);
    Entity* player = AddRoot(scene, "Player");
    AddCharacter(player, 15, 25, 5);

    scene.StartPhysics();
    scene.Update(1.0f / 60.0f);
    // Saved before the stop so that the last check can show the later Update left the record
    // alone. The record itself outlives the Bullet body.
    float fallen = body->position.y;
    scene.StopPhysics();

    PhysicsWorld& physics = *scene.Physics();
    EXPECT_EQ(0, scene.physicsRunning);
    EXPECT_FALSE(physics.running);
    EXPECT_FALSE(physics.IsInitialized());
    EXPECT_EQ(nullptr, body->rigidBody);
    EXPECT_TRUE(physics.bodies.empty() && physics.shapes.empty() && physics.ghosts.empty() &&
                physics.controllers.empty() && physics.triangleMeshes.empty());
    scene.Update(1.0f / 60.0f); // physics ignores the step now
    EXPECT_EQ(fallen, body->position.y);
}

TEST(ScenePhysics, SceneDestroyedWhilePhysicsRunsLeavesNothingBehind)
{
    // Shutdown normally stops physics first; forgetting it must not leak.
    const long before = PhysicsTest::LiveBulletBlocks();
    {
        // The inner block ends the scene's life with physics still running, so its destructors
        // have to release what StartPhysics made before the count is compared.
        Scene scene;
        Entity* crate = AddRoot(scene, "Crate");
        AddBody(crate, new Box({1, 1, 1, 1}), 1.0f);
        AddCharacter(AddRoot(scene, "Player"), 15, 25, 5);
        scene.StartPhysics();
        scene.Update(1.0f / 60.0f);
        // A lower bound, not an exact count, to show that the counter sees the allocations;
        // without it the equality below could pass with nothing counted.
        EXPECT_GT(PhysicsTest::LiveBulletBlocks(), before + 5) << "the world, bodies, shapes, ghost and controller";
    }
    EXPECT_EQ(PhysicsTest::LiveBulletBlocks(), before);
}

// The player's capsule (radius 15, height 25, step 5) dropped onto a static
// triangle floor comes to rest on it and stays there. Bullet's kinematic
// controller rests a capsule with its centre one radius (less the margins)
// above what it stands on, against a box as against triangles.
TEST(ScenePhysics, GameSizedCharacterSettlesOnATriangleFloor)
{
    ResourceManager<Mesh> meshes;
    TriangleRecord floor[2] = {};
    const Vector4 corners[4] = {{-200, 0, -200, 1}, {200, 0, -200, 1}, {200, 0, 200, 1}, {-200, 0, 200, 1}};
    // Both triangles are ordered to face up and share the diagonal from corner 0 to corner 2. The
    // player drops at x = z = 0, right on that shared edge.
    floor[0].positions[0] = corners[0], floor[0].positions[1] = corners[2], floor[0].positions[2] = corners[1];
    floor[1].positions[0] = corners[0], floor[1].positions[1] = corners[3], floor[1].positions[2] = corners[2];
    Mesh* mesh = meshes.Add("Level_Col_floor", new Mesh(2, floor, nullptr));

    Scene scene;
    Entity* level = AddRoot(scene, "Level_Col_floor");
    level->GetComponents().AddComponent<MeshComponent>(mesh, &meshes);
    AddBody(level, new TriangleMesh, 0.0f);
    Entity* player = AddRoot(scene, "Player");
    player->transform.position = {0, 50, 0, 1};
    player->transform.Update();
    CharacterRecord* record = AddCharacter(player, 15, 25, 5);

    scene.StartPhysics();
    // Four seconds. Falling from 50 to 15 at 20 units per second squared takes about 1.9 s, or
    // some 112 steps, and the rest is time to settle. The second loop adds one more second to
    // catch sinking, bouncing or sideways drift.
    for (int step = 0; step < 240; ++step)
        scene.Update(1.0f / 60.0f);
    const float rested = record->Position().y;
    for (int step = 0; step < 60; ++step)
        scene.Update(1.0f / 60.0f);
    EXPECT_NEAR(rested, 15.0f, 0.1f) << "the capsule rests on the floor";
    EXPECT_NEAR(record->Position().y, rested, 1e-3f) << "and stays there";
    EXPECT_NEAR(record->Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(record->Position().z, 0.0f, 1e-3f);
    scene.StopPhysics();
    scene.root.reset(); // components give their mesh references back while the manager lives
}

TEST(ScenePhysics, SceneStepsPhysicsBeforeEntities)
{
    // The record's placement after Update already reflects the step.
    Scene scene;
    Entity* crate = AddRoot(scene, "Crate");
    crate->transform.position = {0, 10, 0, 1};
    crate->transform.Update();
    RigidBodyRecord* body = AddBody(crate, new Sphere(1.0f), 1.0f);
    scene.StartPhysics();
    scene.Update(123.0f); // the physics step is 1/60 s whatever dt is
    const float dt = 1.0f / 60.0f;
    // One step gives v = -20 dt and a move of -20 dt^2, which is 20 / 3600, so y is about 9.9944.
    // A step of 123 s would have put the body far below that.
    EXPECT_NEAR(10.0f - 20.0f * dt * dt, body->rigidBody->getWorldTransform().getOrigin().y(), 1e-4f);
    // The record reports the body one fixed step back, and 10 - 20 dt^2 + 20 dt^2 is 10, so it
    // still reads about 10 though the body has already moved.
    EXPECT_NEAR(10.0f, body->matrix.At(3, 1), 0.01f); // the record was rewritten by the step
    EXPECT_EQ(body->position.y, body->matrix.At(3, 1));
    scene.StopPhysics();
}
