/*
 * Drives PhysicsWorld directly, without a scene. The fixture initializes a world, the tests hand
 * it shapes and body records, and results are read back through ray casts, the records and the
 * Bullet objects behind them. Step moves things while `running` is set, so tests that need motion
 * set it by hand after adding their bodies. The world reaches back into a record when it steps and
 * when it tears down, so a record must stay alive until then.
 */
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "Engine/Meshes/TriangleRecord.h"
#include "Physics/PhysicsWorld.h"

#include "BulletAllocations.h"

#include <memory>

using namespace Engine;

namespace
{
    // One triangle at z = -10. Counter-clockwise seen from the origin, it faces a ray cast from there.
    TriangleRecord TriangleAtMinusTen(bool facingOrigin)
    {
        TriangleRecord record{};
        record.positions[0] = {-1, -1, -10, 1};
        record.positions[1] = {1, -1, -10, 1};
        record.positions[2] = {0, 1, -10, 1};
        // Swapping two corners reverses the winding and leaves the same three points, so the two
        // variants differ just in which way they face.
        if (!facingOrigin)
            std::swap(record.positions[1], record.positions[2]);
        return record;
    }

    class PhysicsWorldTest : public testing::Test
    {
    protected:
        void SetUp() override { physics.Initialize(); }

        RigidBodyRecord* StaticTriangles(const TriangleRecord* records, uint64_t count)
        {
            auto* shape = new TriangleMesh;
            // The shape is given a pointer into the caller's array, not a copy, so the records
            // must be alive when the body is built below.
            shape->vertices = reinterpret_cast<const float*>(records);
            shape->triangleCount = count;
            shape->stride = RecordVertexStride;
            // The fixture takes ownership here; the raw pointer stays usable for the call below.
            shapes.emplace_back(shape);
            return AddBody(shape, {0, 0, 0, 1}, 0.0f);
        }

        // Stores the record but not the shape, which stays the caller's to keep alive.
        RigidBodyRecord* AddBody(const Shape* shape, const Vector4& position, float mass)
        {
            auto record = std::make_unique<RigidBodyRecord>();
            record->position = position;
            record->scale = {1, 1, 1, 1};
            record->mass = mass;
            physics.AddRigidBody(shape, record.get());
            // Moving the unique_ptr leaves the record at the same heap address, so the pointer the
            // world was given stays good, also when the vector grows.
            records.push_back(std::move(record));
            return records.back().get();
        }

        // Records and shapes outlive the world's teardown, as components do.
        std::vector<std::unique_ptr<RigidBodyRecord>> records;
        std::vector<std::unique_ptr<Shape>> shapes;
        // Members are destroyed in reverse order, so the world must stay declared after the
        // records and shapes.
        PhysicsWorld physics;
    };
}

TEST_F(PhysicsWorldTest, RayHitsAFacingTriangleAtItsDistance)
{
    TriangleRecord triangle = TriangleAtMinusTen(true);
    StaticTriangles(&triangle, 1);
    float distance = -1.0f;
    // The direction has length 1, so the distance is in world units: from the origin to the plane
    // z = -10 is 10. The ray meets that plane at x = y = 0, inside the triangle.
    ASSERT_TRUE(physics.RayTest({0, 0, 0, 1}, {0, 0, -1, 0}, distance));
    EXPECT_NEAR(10.0f, distance, 1e-3f);
}

TEST_F(PhysicsWorldTest, RayPassesABackFacingTriangle)
{
    TriangleRecord triangle = TriangleAtMinusTen(false);
    StaticTriangles(&triangle, 1);
    // A hit distance is not negative, so a -1 still there afterwards shows that the miss wrote
    // nothing.
    float distance = -1.0f;
    EXPECT_FALSE(physics.RayTest({0, 0, 0, 1}, {0, 0, -1, 0}, distance));
    EXPECT_EQ(-1.0f, distance);
}

TEST_F(PhysicsWorldTest, MissLeavesTheDistanceUntouched)
{
    float distance = 123.0f;
    EXPECT_FALSE(physics.RayTest({0, 0, 0, 1}, {0, 0, -1, 0}, distance)); // empty world
    TriangleRecord triangle = TriangleAtMinusTen(true);
    StaticTriangles(&triangle, 1);
    // The triangle is at negative z and this ray goes to positive z, so there is a mesh in the
    // world but nothing on the ray's path.
    EXPECT_FALSE(physics.RayTest({0, 0, 0, 1}, {0, 0, 1, 0}, distance));
    EXPECT_EQ(123.0f, distance);
}

TEST_F(PhysicsWorldTest, IndexedTriangleMeshReadsVerticesByStride)
{
    // Vertices of 5 floats (x, y, z, u, v): stride 20 bytes.
    const float vertices[] = {-1, -1, -10, 0, 0, 1, -1, -10, 0, 0, 0, 1, -10, 0, 0, 99, 99, 99, 0, 0};
    // Vertex 1 starts at byte 20, the sixth float, giving (1,-1,-10). Tightly packed positions
    // would start it at the fourth float and give (0,0,1). The fourth vertex, at 99, is not named
    // by an index.
    const uint32_t indices[] = {0, 1, 2};
    TriangleMesh shape;
    shape.indexed = true;
    shape.vertices = vertices;
    shape.indices = indices;
    shape.triangleCount = 1;
    shape.stride = 20;
    AddBody(&shape, {0, 0, 0, 1}, 0.0f);
    float distance = 0.0f;
    ASSERT_TRUE(physics.RayTest({0, 0, 0, 1}, {0, 0, -1, 0}, distance));
    EXPECT_NEAR(10.0f, distance, 1e-3f);
}

TEST_F(PhysicsWorldTest, TwoStepsAdvanceAFallingBodyByTwoFixedSteps)
{
    Sphere ball(1.0f);
    RigidBodyRecord* record = AddBody(&ball, {0, 100, 0, 1}, 1.0f);
    physics.running = true;
    const float dt = 1.0f / 60.0f;
    physics.Step(dt);
    physics.Step(dt);

    // Semi-implicit Euler: v1 = -20 dt, v2 = -40 dt, y = 100 - 60 dt^2.
    EXPECT_NEAR(-40.0f * dt, record->rigidBody->getLinearVelocity().y(), 1e-4f);
    // The first step moves the ball by -20 dt^2 and the second by -40 dt^2. With dt = 1/60 the sum
    // is 60 / 3600, so y is about 99.9833.
    EXPECT_NEAR(100.0f - 60.0f * dt * dt, record->rigidBody->getWorldTransform().getOrigin().y(), 1e-4f);

    // The record holds what the motion state reports. Bullet's default
    // latency interpolation extrapolates it one fixed step back from the
    // body: y2 - v2 dt = 100 - 20 dt^2.
    btTransform reported;
    record->rigidBody->getMotionState()->getWorldTransform(reported);
    EXPECT_EQ(reported.getOrigin().y(), record->position.y);
    EXPECT_NEAR(100.0f - 20.0f * dt * dt, record->position.y, 1e-4f);
    EXPECT_EQ(0.0f, record->position.x);
    EXPECT_EQ(1.0f, record->position.w);
    EXPECT_NEAR(1.0f, record->rotation.w, 1e-6f);
    // Element (3, 1) of the matrix is the y translation. It equals the position here because the
    // record's scale is 1.
    EXPECT_NEAR(record->position.y, record->matrix.At(3, 1), 1e-5f);
}

TEST_F(PhysicsWorldTest, StepDoesNothingWhileNotRunning)
{
    Sphere ball(1.0f);
    RigidBodyRecord* record = AddBody(&ball, {0, 100, 0, 1}, 1.0f);
    Matrix4 before = record->matrix;
    // `running` has not been set, so the ball must hang at 100 with the matrix it had after being
    // added.
    physics.Step(1.0f / 60.0f);
    EXPECT_EQ(100.0f, record->position.y);
    EXPECT_EQ(before, record->matrix);
}

TEST_F(PhysicsWorldTest, RecordScaleIsKeptWhenTheMatrixIsRebuilt)
{
    Box box({1, 1, 1, 1});
    RigidBodyRecord* record = AddBody(&box, {1, 2, 3, 1}, 0.0f);
    // Changed after the body was added, so the 2s found in the matrix below must come from Step
    // reading the record again. The body is static, which shows that Step rewrites records of
    // bodies that do not move too.
    record->scale = {2, 2, 2, 1};
    physics.running = true;
    physics.Step(1.0f / 60.0f);
    EXPECT_EQ(2.0f, record->scale.x);
    EXPECT_FLOAT_EQ(2.0f, record->matrix.At(3, 0)); // translation times scale
    EXPECT_FLOAT_EQ(2.0f, record->matrix.At(0, 0));
}

TEST_F(PhysicsWorldTest, MasslessBodyIsStaticAndNeverMoves)
{
    Box box({5, 1, 5, 1});
    RigidBodyRecord* record = AddBody(&box, {0, 0, 0, 1}, 0.0f);
    EXPECT_TRUE(record->rigidBody->isStaticObject());
    EXPECT_EQ(btVector3(0, 0, 0), record->rigidBody->getLocalInertia());
    physics.running = true;
    // In 30 steps a body falling at 20 units per second squared would have dropped about 2.6
    // units.
    for (int i = 0; i < 30; ++i)
        physics.Step(1.0f / 60.0f);
    EXPECT_EQ(0.0f, record->position.y);
}

TEST_F(PhysicsWorldTest, EveryShapeKindMakesItsBulletShape)
{
    const Box box({1, 2, 3, 1});
    const Capsule capsule(1.0f, 2.0f);
    const Cone cone(1.0f, 2.0f);
    const Cylinder cylinder({1, 2, 1, 1});
    const Sphere sphere(2.0f);
    const std::pair<const Shape*, int> cases[] = {{&box, BOX_SHAPE_PROXYTYPE},
                                                  {&capsule, CAPSULE_SHAPE_PROXYTYPE},
                                                  {&cone, CONE_SHAPE_PROXYTYPE},
                                                  {&cylinder, CYLINDER_SHAPE_PROXYTYPE},
                                                  {&sphere, SPHERE_SHAPE_PROXYTYPE}};
    for (const auto& [shape, bulletType] : cases)
    {
        // The bodies all overlap at the origin, which does no harm as this test does not step the
        // world.
        RigidBodyRecord* record = AddBody(shape, {0, 0, 0, 1}, 1.0f);
        EXPECT_EQ(bulletType, record->rigidBody->getCollisionShape()->getShapeType()) << "shape type " << shape->type;
    }
    // Shapes are kept in the order they were added and the capsule is the second case, so
    // reordering the cases means changing this index. Up axis 1 is y.
    auto* capsuleShape = static_cast<btCapsuleShape*>(physics.shapes[1]);
    EXPECT_EQ(1, capsuleShape->getUpAxis());
}

TEST_F(PhysicsWorldTest, TeardownReleasesEverythingAndClearsRecords)
{
    TriangleRecord triangle = TriangleAtMinusTen(true);
    RigidBodyRecord* level = StaticTriangles(&triangle, 1);
    CharacterRecord character;
    physics.AddCharacter(&character, {0, 50, 0, 1}, 15, 25, 5);
    physics.running = true;
    // One step first, so that the teardown is tried on a world that has already simulated.
    physics.Step(1.0f / 60.0f);

    physics.running = false;
    physics.Teardown();
    EXPECT_EQ(nullptr, level->rigidBody);
    EXPECT_FALSE(physics.IsInitialized());
    EXPECT_TRUE(physics.bodies.empty());
    EXPECT_TRUE(physics.shapes.empty());
    EXPECT_TRUE(physics.triangleMeshes.empty());
    EXPECT_TRUE(physics.ghosts.empty());
    EXPECT_TRUE(physics.controllers.empty());
    float distance = 0.0f;
    EXPECT_FALSE(physics.RayTest({0, 0, 0, 1}, {0, 0, -1, 0}, distance));
    physics.Step(1.0f / 60.0f); // a no-op after teardown
}

TEST_F(PhysicsWorldTest, RemovedCharacterLeavesTheWorldAndTeardownStillFreesIt)
{
    physics.Teardown(); // a fresh world, counted from before it exists
    const long before = PhysicsTest::LiveBulletBlocks();
    physics.Initialize();
    CharacterRecord character;
    physics.AddCharacter(&character, {0, 50, 0, 1}, 15, 20, 1);
    // The character's ghost counts as a collision object, so removing it must lower this number by
    // exactly one.
    int objects = physics.World()->getNumCollisionObjects();
    physics.RemoveCharacter(&character);
    EXPECT_EQ(objects - 1, physics.World()->getNumCollisionObjects());
    EXPECT_EQ(1u, physics.ghosts.size()); // still owned until teardown
    physics.Teardown();
    EXPECT_EQ(PhysicsTest::LiveBulletBlocks(), before) << "the removed ghost, its capsule or its controller leaked";
}

// A rotated body is handed to Bullet with the record's rotation (compared
// with Bullet's own reading of the basis) and keeps it through Step while it
// falls: a basis converted transposed one way or the other would turn it.
TEST_F(PhysicsWorldTest, RotatedBodyKeepsItsRotationThroughStep)
{
    const Box box({5, 0.2f, 0.2f, 1});
    // A turn of 30 degrees about z: z is about 0.259 and w about 0.966. A transposed basis is the
    // opposite turn and would flip the sign of z, far outside the tolerance.
    const Quaternion turn = AxisAngle({0, 0, 1, 0}, 0.5235988f);
    // Built by hand because the AddBody helper registers the body at once, and the rotation has to
    // be in the record before that.
    auto record = std::make_unique<RigidBodyRecord>();
    record->position = {0, 0, 0, 1};
    record->scale = {1, 1, 1, 1};
    record->rotation = turn;
    record->mass = 1.0f;
    physics.AddRigidBody(&box, record.get());
    const btQuaternion held = record->rigidBody->getWorldTransform().getRotation();
    // A quaternion and its negative are the same rotation, so the expected one is flipped when the
    // signs of w differ. That is reliable here because w is far from 0.
    const float sign = held.w() * turn.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(held.x(), sign * turn.x, 1e-5f);
    EXPECT_NEAR(held.y(), sign * turn.y, 1e-5f);
    EXPECT_NEAR(held.z(), sign * turn.z, 1e-5f);
    EXPECT_NEAR(held.w(), sign * turn.w, 1e-5f);

    physics.running = true;
    // The body falls freely and touches nothing, so no torque acts on it and the rotation should
    // come back unchanged.
    for (int i = 0; i < 3; ++i)
        physics.Step(1.0f / 60.0f);
    const float stepSign = record->rotation.w * turn.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(record->rotation.x, stepSign * turn.x, 1e-5f);
    EXPECT_NEAR(record->rotation.y, stepSign * turn.y, 1e-5f);
    EXPECT_NEAR(record->rotation.z, stepSign * turn.z, 1e-5f);
    EXPECT_NEAR(record->rotation.w, stepSign * turn.w, 1e-5f);
    // The world refers to this record until it is torn down, so the fixture takes it over; a local
    // one would be destroyed before the world.
    records.push_back(std::move(record));
}
