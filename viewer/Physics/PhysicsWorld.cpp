/*
 * Turns the engine's shape and body descriptions into Bullet objects, steps them and copies the
 * results back into the records. AddRigidBody and AddCharacter use the world unchecked, so
 * Initialize has to come first. Bullet links its objects by plain pointers; ownership lies in the
 * vectors here, and Teardown deletes through them. The body records must still exist at Teardown,
 * which writes to them.
 */
#include "Physics/PhysicsWorld.h"

#include <algorithm>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include "Engine/Meshes/TriangleRecord.h"
#include "Physics/BulletMath.h"

namespace Engine
{
    namespace
    {
        constexpr btScalar FixedStep = btScalar(1.0) / btScalar(60.0);
        constexpr btScalar RayLength = 100000.0f;
        const btVector3 Gravity(0, -20, 0);

        // Vertex k of triangle i of an engine triangle-mesh description.
        btVector3 MeshVertex(const TriangleMesh& mesh, uint64_t i, int k)
        {
            // `stride` is in bytes while the pointer counts floats: stride 48 and index 5 give
            // float 12 * 5 = 60. Without indices, vertex 2 of triangle 1 starts at float 60 * 1 +
            // 4 * 2 = 68.
            const float* p;
            if (mesh.indexed)
                p = mesh.vertices + (mesh.stride / 4) * mesh.indices[3 * i + k];
            else
                p = mesh.vertices + RecordFloats * i + 4 * k; // positions lead each record
            return btVector3(p[0], p[1], p[2]);
        }
    }

    // Constructor and destructor are defined here because the unique_ptr members need complete
    // Bullet types, which the header only forward-declares.
    PhysicsWorld::PhysicsWorld() = default;

    PhysicsWorld::~PhysicsWorld()
    {
        running = false;
        Teardown();
    }

    void PhysicsWorld::Initialize()
    {
        if (world)
            Teardown(); // a second start must not leak the first world

        // The world receives raw pointers to the other four objects, so they are built before it
        // and destroyed after it.
        broadphase = std::make_unique<btDbvtBroadphase>();
        btDefaultCollisionConstructionInfo info;
        info.m_persistentManifoldPool = nullptr;
        info.m_collisionAlgorithmPool = nullptr;
        info.m_defaultMaxPersistentManifoldPoolSize = 4096;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
        info.m_customCollisionAlgorithmMaxElementSize = 0;
        info.m_useEpaPenetrationAlgorithm = 1;
        configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          configuration.get());
        world->setGravity(Gravity);
    }

    void PhysicsWorld::Step(float dt)
    {
        if (!running || !world)
            return;
        // Bullet adds dt to its leftover time and runs at most one substep; further whole steps
        // are dropped. With dt = 0.04, two steps are due, one runs, and about 0.0067 s carries
        // over to the next call.
        world->stepSimulation(dt, 1, FixedStep);

        for (RigidBodyRecord* record : bodies)
        {
            btTransform placement;
            record->rigidBody->getMotionState()->getWorldTransform(placement);
            record->position = FromBullet(placement.getOrigin(), 1.0f);
            record->rotation = QuaternionOf(placement.getBasis());
            record->Recompute(); // the record's scale stays as it was
        }
    }

    bool PhysicsWorld::RayTest(const Vector4& from, const Vector4& direction, float& distance) const
    {
        if (!world)
            return false;
        btVector3 start = ToBullet(from);
        // The ray's length scales with `direction`, but the result does not. A hit 50 units away
        // gives fraction 0.0005 and distance 50 for a unit direction; for a direction of length 2
        // it gives 0.00025 and 25.
        btVector3 end = start + ToBullet(direction) * RayLength;
        btCollisionWorld::ClosestRayResultCallback closest(start, end);
        closest.m_closestHitFraction = 1.0f;
        // Group 1 is Bullet's default group and mask -1 accepts every group, so character capsules
        // can be hit as well as bodies.
        closest.m_collisionFilterGroup = 1;
        closest.m_collisionFilterMask = -1;
        closest.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        world->rayTest(start, end, closest);
        if (!closest.hasHit())
            return false;
        distance = closest.m_closestHitFraction * RayLength;
        return true;
    }

    btCollisionShape* PhysicsWorld::CreateShape(const Shape* shape)
    {
        // The object's real class decides, not its `type` number. A null shape fails every cast
        // and comes out as null. The caller takes ownership of the result.
        if (auto* box = dynamic_cast<const Box*>(shape))
            return new btBoxShape(ToBullet(box->halfExtents));
        if (auto* capsule = dynamic_cast<const Capsule*>(shape))
            return new btCapsuleShape(capsule->radius, capsule->height);
        if (auto* cone = dynamic_cast<const Cone*>(shape))
            return new btConeShape(cone->radius, cone->height);
        if (auto* cylinder = dynamic_cast<const Cylinder*>(shape))
            return new btCylinderShape(ToBullet(cylinder->halfExtents));
        if (auto* sphere = dynamic_cast<const Sphere*>(shape))
            return new btSphereShape(sphere->radius);
        if (auto* mesh = dynamic_cast<const TriangleMesh*>(shape))
        {
            // addTriangle copies the vertices, so the engine's arrays are needed only during this
            // call. The Bullet shape refers to this copy, which is therefore kept until Teardown.
            // For indexed meshes the last argument merges equal vertices, restoring the sharing
            // that the indices expressed.
            auto* triangles = new btTriangleMesh(true, true);
            triangleMeshes.push_back(triangles);
            for (uint64_t i = 0; i < mesh->triangleCount; ++i)
                triangles->addTriangle(MeshVertex(*mesh, i, 0), MeshVertex(*mesh, i, 1), MeshVertex(*mesh, i, 2),
                                       mesh->indexed);
            // Bullet cannot build a tree over no triangles (it crashes), and
            // an empty mesh collides with nothing anyway.
            if (mesh->triangleCount == 0)
                return new btEmptyShape();
            return new btBvhTriangleMeshShape(triangles, true, true);
        }
        return nullptr;
    }

    void PhysicsWorld::AddRigidBody(const Shape* shape, RigidBodyRecord* record)
    {
        btCollisionShape* collisionShape = CreateShape(shape);
        if (!collisionShape)
            return; // a shape number without a class has nothing to collide with
        shapes.push_back(collisionShape);

        btTransform start(BasisOf(record->rotation), ToBullet(record->position));
        auto* motionState = new btDefaultMotionState(start);

        btVector3 inertia(0, 0, 0);
        // Bullet does not support computing inertia for a triangle-mesh shape, so it stays zero
        // there.
        if (!dynamic_cast<const TriangleMesh*>(shape))
            collisionShape->calculateLocalInertia(record->mass, inertia);

        // The body will own neither its motion state nor its shape; Teardown deletes both
        // separately.
        btRigidBody::btRigidBodyConstructionInfo info(record->mass, motionState, collisionShape, inertia);
        record->rigidBody = new btRigidBody(info);
        bodies.push_back(record);
        world->addRigidBody(record->rigidBody);
    }

    void PhysicsWorld::AddCharacter(CharacterRecord* record, const Vector4& position, float radius, float height,
                                    float stepHeight)
    {
        auto* ghost = new btPairCachingGhostObject();
        btTransform start;
        start.setIdentity();
        start.setOrigin(btVector3(position.x, position.y, position.z));
        ghost->setWorldTransform(start);
        ghosts.push_back(ghost);

        // Must be installed before the ghost enters the world. Without it the ghost's own pair
        // list stays empty, and the controller, which looks for obstacles there, would pass
        // through everything. Teardown drops it, so the first character after a restart installs
        // it again.
        if (!ghostPairCallback)
        {
            ghostPairCallback = std::make_unique<btGhostPairCallback>();
            broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairCallback.get());
        }

        // Bullet's capsule height excludes the two caps: radius 0.5 and height 1 stand 2 units
        // tall.
        auto* capsule = new btCapsuleShape(radius, height);
        ghost->setCollisionShape(capsule);
        ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        shapes.push_back(capsule);

        auto* controller = new btKinematicCharacterController(ghost, capsule, stepHeight, btVector3(0, 1, 0));
        // World gravity acts on rigid bodies only, so the controller needs its own copy.
        controller->setGravity(Gravity);
        controllers.push_back(controller);
        controller->setWalkDirection(btVector3(0, 0, 0));

        record->ghost = ghost;
        record->controller = controller;

        world->addCollisionObject(ghost, btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::AllFilter);
        world->addAction(controller);
    }

    void PhysicsWorld::RemoveCharacter(CharacterRecord* record)
    {
        // The record keeps its pointers afterwards, so RespawnCharacter can still find the objects
        // and may call this again for a character already taken out.
        if (!world || !record->ghost)
            return;
        world->removeAction(record->controller);
        world->removeCollisionObject(record->ghost);
    }

    void PhysicsWorld::RespawnCharacter(CharacterRecord* record, const Vector4& position, float radius, float height,
                                        float stepHeight)
    {
        if (!world || !record->ghost)
            return;
        // New objects rather than the old ones moved: a controller keeps
        // state that reset() does not clear (a character moved back that way
        // came to rest 12.5 units higher than one added at start-up).
        RemoveCharacter(record);
        // Fetched now, because the ghost that leads to it is deleted below.
        btCollisionShape* capsule = record->ghost->getCollisionShape();
        auto drop = [](auto& owned, auto* object) {
            owned.erase(std::remove(owned.begin(), owned.end(), object), owned.end());
            delete object;
        };
        // Users go before what they use: controller, ghost, capsule. Erasing each pointer from its
        // vector keeps Teardown from deleting it a second time.
        drop(controllers, record->controller);
        drop(ghosts, record->ghost);
        drop(shapes, capsule);
        record->controller = nullptr;
        record->ghost = nullptr;
        AddCharacter(record, position, radius, height, stepHeight);
    }

    bool PhysicsWorld::HasCharacter(const CharacterRecord* record) const
    {
        // Adding the ghost to the world gives it a broadphase handle, and removing it clears the
        // handle.
        return record->ghost && record->ghost->getBroadphaseHandle() != nullptr;
    }

    void PhysicsWorld::Teardown()
    {
        if (world)
        {
            // Take out what is still registered; removing an absent action is harmless.
            for (btKinematicCharacterController* controller : controllers)
                world->removeAction(controller);
            btCollisionObjectArray& objects = world->getCollisionObjectArray();
            // Removal shrinks the array and moves its last element into the gap, so a forward loop
            // would skip objects.
            for (int i = objects.size() - 1; i >= 0; --i)
                world->removeCollisionObject(objects[i]);
        }

        for (btKinematicCharacterController* controller : controllers)
            delete controller;
        for (btPairCachingGhostObject* ghost : ghosts)
            delete ghost;
        for (btTriangleMesh* mesh : triangleMeshes)
            delete mesh;
        for (btCollisionShape* shape : shapes)
            delete shape;
        for (RigidBodyRecord* record : bodies)
        {
            // The motion state is reachable only through the body, so it goes first.
            delete record->rigidBody->getMotionState();
            delete record->rigidBody;
            record->rigidBody = nullptr;
        }
        controllers.clear();
        ghosts.clear();
        triangleMeshes.clear();
        shapes.clear();
        bodies.clear();

        // The world goes first because it points to all the others, and the dispatcher before the
        // configuration whose pools it draws from.
        world.reset();
        solver.reset();
        dispatcher.reset();
        configuration.reset();
        broadphase.reset();
        ghostPairCallback.reset(); // the pair cache that called it is gone
    }
}
