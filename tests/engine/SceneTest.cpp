/*
 * Covers the entity tree, the components attached to it and the Scene that registers and updates
 * it. A journal component appends its label to a shared list when it is updated or destroyed,
 * which turns visiting and destruction order into lists that can be compared. Parents own their
 * children and entities own their components, so most test objects are allocated with new and
 * never deleted by the test. The list must outlive the entities, because destructors write to it
 * too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Cameras/CameraComponent.h"
#include "Engine/Components/MeshComponent.h"
#include "Engine/Scene/Scene.h"
#include "Physics/Components/RigidBodyComponent.h"

using namespace Engine;

namespace
{
    // Writes its owner's name into a shared journal on Update and on destruction.
    class Journal : public Component
    {
    public:
        // The list is borrowed, not owned. In the initialisers the bare names mean the parameters,
        // so label is moved from the argument.
        Journal(std::vector<std::string>* log, std::string label) : log(log), label(std::move(label)) {}
        ~Journal() override { log->push_back("~" + label); }
        bool QueryFlag() const override { return false; }
        void Update(float) override { log->push_back(label); }
        std::string ToString() const override { return "Journal\n"; }
        void FromString(const std::string&) override {}

    private:
        std::vector<std::string>* log;
        std::string label;
    };

    Entity* Journaled(const std::string& name, std::vector<std::string>* log, Entity* parent = nullptr)
    {
        auto* entity = new Entity(name, parent);
        // The journal is labelled with the entity's name. Given a parent, the entity belongs to
        // it; without one, the caller has to delete it.
        entity->GetComponents().AddComponent<Journal>(log, name);
        return entity;
    }

    // The argument must be a pointer to the journal list, since the cast cannot check it.
    void RecordDestruction(void* argument) { static_cast<std::vector<std::string>*>(argument)->push_back("callback"); }
}

TEST(Scene, ConstructorGivesCameraAndMeshComponentsTypeIdsZeroAndOne)
{
    // Type ids depend on first use in the process, so ask a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the statement in a newly started process, where no earlier test
    // has claimed an id. The result travels back as the exit code, and the inner block destroys
    // the scene before std::exit.
    EXPECT_EXIT(
        {
            bool firstTwo;
            {
                Scene scene;
                firstTwo = ComponentTypeId<CameraComponent>() == 0 && ComponentTypeId<MeshComponent>() == 1;
            }
            std::exit(firstTwo ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Scene, RootIsOneAndIdsFollowRegistrationOrder)
{
    Scene scene;
    EXPECT_EQ(1, scene.Root()->id);
    EXPECT_EQ("Root", scene.Root()->name);
    EXPECT_EQ(scene.Root(), scene.FindEntity("Root"));

    auto* parent = new Entity("Parent");
    auto* child = new Entity("Child", parent);
    // A parent id of -1 means the root. Registering an entity also registers its children, so one
    // call hands out 2 and 3 and returns the id of the entity passed in.
    EXPECT_EQ(2, scene.AddEntity(parent, -1, false));
    EXPECT_EQ(3, child->id);
    EXPECT_EQ(scene.Root(), parent->parent);
    EXPECT_EQ(parent, child->parent); // registered, but kept under its parent
    EXPECT_EQ(3, scene.EntityCount());

    auto* late = new Entity("Late");
    EXPECT_EQ(4, scene.AddEntity(late, parent->id, false));
    EXPECT_EQ(parent, late->parent);
}

TEST(Scene, FirstEntityRegisteredUnderANameIsFoundAndBothAreCounted)
{
    Scene scene;
    auto* first = new Entity("Twin");
    auto* second = new Entity("Twin");
    scene.AddEntity(first, -1, false);
    scene.AddEntity(second, -1, false);
    EXPECT_EQ(first, scene.FindEntity("Twin"));
    // The count covers the root and both twins, though the name lookup can reach only the first.
    EXPECT_EQ(3, scene.EntityCount());
    EXPECT_EQ(nullptr, scene.FindEntity("Nobody"));
}

TEST(Scene, UnknownParentIdAttachesToRoot)
{
    Scene scene;
    auto* orphan = new Entity("Orphan");
    // Only the root, id 1, is registered at this point, so 42 matches nothing.
    scene.AddEntity(orphan, 42, false);
    EXPECT_EQ(scene.Root(), orphan->parent);
}

TEST(Scene, UpdateVisitsParentsFirstAndTheLastChildFirst)
{
    // Declared outside the block so that it still exists when the scene's destructor makes the
    // journals write their last entries.
    std::vector<std::string> log;
    {
        Scene scene;
        scene.Root()->GetComponents().AddComponent<Journal>(&log, "Root");
        // These entities are only linked into the tree, not passed to AddEntity. Update reaches
        // them all the same, because it follows the children.
        Entity* a = Journaled("A", &log, scene.Root());
        Journaled("B", &log, scene.Root());
        Journaled("C", &log, scene.Root());
        Journaled("A1", &log, a);
        Journaled("A2", &log, a);
        scene.Update(1.0f / 60.0f);
        // The order is that of a stack: Root is taken and A, B, C are pushed; C, B and A come off
        // in turn, and A then pushes A1 and A2, of which A2 comes off first.
        EXPECT_EQ((std::vector<std::string>{"Root", "C", "B", "A", "A2", "A1"}), log);
        log.clear();
    }
}

TEST(Entity, NewTransformIsIdentityWithUnitScaleAndNotClean)
{
    Entity entity("E");
    const Transform& t = *entity.GetTransform();
    EXPECT_EQ(IdentityMatrix(), t.matrix);
    EXPECT_EQ(0.0f, t.position.x);
    EXPECT_EQ(0.0f, t.rotation.w);
    EXPECT_EQ(1.0f, t.scale.x);
    EXPECT_EQ(1.0f, t.scale.w);
    // Starting out not clean makes the first Update compute the matrix.
    EXPECT_FALSE(t.clean);
    EXPECT_EQ(0, entity.id);
}

TEST(Entity, UpdateRecomputesADirtyTransform)
{
    Entity entity("E");
    Transform& t = *entity.GetTransform();
    // Writing the fields directly is enough here only because the transform has not been marked
    // clean yet.
    t.position = {10, 20, 30, 1};
    t.scale = {2, 3, 4, 1};
    entity.Update(0.0f);
    EXPECT_TRUE(t.clean);
    EXPECT_EQ(20.0f, t.matrix.At(3, 0));
    EXPECT_EQ(60.0f, t.matrix.At(3, 1));
    EXPECT_EQ(120.0f, t.matrix.At(3, 2));

    // A clean transform keeps its cached matrix.
    t.position = {0, 0, 0, 1};
    // The flag is still set, so x stays at 20 instead of becoming 0. Code that changes these
    // fields directly must also clear the flag.
    entity.Update(0.0f);
    EXPECT_EQ(20.0f, t.matrix.At(3, 0));
}

TEST(Entity, WorldMatrixIsParentTimesChild)
{
    Entity parent("P");
    auto* child = new Entity("K", &parent);
    // The matrices are set by hand and no Update runs, so GetWorldMatrix has to work from the
    // stored ones.
    parent.transform.matrix = ComposeLocalMatrix({1, 2, 3, 1}, AxisAngle({0, 0, 1, 0}, 0.3f), {1, 1, 1, 1});
    child->transform.matrix = ComposeLocalMatrix({4, 0, 0, 1}, AxisAngle({1, 0, 0, 0}, 0.8f), {2, 2, 2, 1});
    Matrix4 expected = Multiply(parent.transform.matrix, child->transform.matrix);
    Matrix4 world = child->GetWorldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m[i], world.m[i]);
    // The rotations are about different axes, so the two products differ and the test can tell the
    // order of multiplication.
    EXPECT_FALSE(Multiply(child->transform.matrix, parent.transform.matrix) == world);
}

TEST(Entity, AddChildMovesTheChildFromItsOldParent)
{
    Entity a("A"), b("B");
    auto* child = new Entity("C", &a);
    // The child must leave the old list: if both parents kept it, both would delete it at the end
    // of the test.
    b.AddChild(child);
    EXPECT_TRUE(a.GetChildren().empty());
    ASSERT_EQ(1u, b.GetChildren().size());
    EXPECT_EQ(&b, child->parent);
}

TEST(Entity, RemoveChildKeepsOrderAndOptionallyDestroys)
{
    Entity parent("P");
    auto* a = new Entity("A", &parent);
    auto* b = new Entity("B", &parent);
    auto* c = new Entity("C", &parent);
    parent.RemoveChild(b, false);
    EXPECT_EQ((std::vector<Entity*>{a, c}), parent.GetChildren());
    EXPECT_EQ(&parent, b->parent); // left for the caller to set
    // A destroyed entity detaches itself from its parent, so the pointer left by RemoveChild is
    // cleared before the delete.
    b->parent = nullptr;
    delete b;
    parent.RemoveChild(a, true);
    EXPECT_EQ((std::vector<Entity*>{c}), parent.GetChildren());
}

TEST(Entity, DestructionOrderIsChildrenThenCallbackThenComponents)
{
    std::vector<std::string> log;
    auto* parent = Journaled("Parent", &log);
    parent->destroyCallback = &RecordDestruction;
    parent->destroyArgument = &log;
    Journaled("First", &log, parent);
    Journaled("Second", &log, parent);
    delete parent;
    // Children go in the order they were added, the reverse of the update order. The callback runs
    // once they are gone but while the entity's own components still exist.
    EXPECT_EQ((std::vector<std::string>{"~First", "~Second", "callback", "~Parent"}), log);
}

TEST(Entity, ChildDestroyedAloneLeavesItsParent)
{
    Entity parent("P");
    auto* child = new Entity("K", &parent);
    // The destructor must take the child off its parent's list, or the parent would delete it
    // again at the end of the scope.
    delete child;
    EXPECT_TRUE(parent.GetChildren().empty());
}

TEST(ComponentMap, MissingComponentThrowsOutOfRange)
{
    Entity entity("E");
    EXPECT_FALSE(entity.GetComponents().HasComponent<RigidBodyComponent>());
    try
    {
        // A missing component is an exception, not a null pointer, so callers that are unsure ask
        // HasComponent first.
        entity.GetComponents().GetComponent<RigidBodyComponent>();
        FAIL() << "expected std::out_of_range";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ("invalid map<K, T> key", error.what());
    }
}

TEST(ComponentMap, IteratesInAscendingTypeIdAndRemoveDestroys)
{
    std::vector<std::string> log;
    Entity entity("E");
    ComponentMap& map = entity.GetComponents();
    // Set takes the type id directly and the map takes ownership. The higher id goes in first, so
    // the order checked below cannot come from insertion.
    map.Set(9, new Journal(&log, "nine"));
    map.Set(2, new Journal(&log, "two"));
    entity.Update(0.0f);
    EXPECT_EQ((std::vector<std::string>{"two", "nine"}), log);
    map.Remove(9);
    EXPECT_EQ("~nine", log.back());
    EXPECT_EQ(1u, map.size());
    EXPECT_EQ(&entity, map.Owner());
    map.Remove(9); // absent: nothing happens
}

TEST(ComponentMap, SetOverAnExistingEntryDestroysTheOldComponent)
{
    std::vector<std::string> log;
    Entity entity("E");
    entity.GetComponents().Set(1, new Journal(&log, "old"));
    entity.GetComponents().Set(1, new Journal(&log, "new"));
    // The replacement is still alive here, so only the old component has written. The list is
    // declared before the entity, so the later "~new" has somewhere to go.
    EXPECT_EQ((std::vector<std::string>{"~old"}), log);
}
