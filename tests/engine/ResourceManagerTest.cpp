/*
 * Pins the reference counting of ResourceManager and the ownership rules of the models, textures
 * and meshes built on it. Add stores a resource with a count of one; a repeated Add, Get,
 * GetOrCreate and FindByResource each add a reference, and Release takes one away, destroying the
 * resource at zero. Lifetimes are observed in two ways: through a type that counts its live
 * instances, and by comparing the number of live allocations before and after.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Engine/Models/Model.h"
#include "Engine/Resources/ResourceManager.h"
#include "../support/LiveAllocations.h"

using namespace Engine;

namespace
{
    // Counts live instances, so tests see exactly when a resource dies.
    struct Tracked
    {
        static int alive;
        Tracked() { ++alive; }
        ~Tracked() { --alive; }
    };
    int Tracked::alive = 0;
}

TEST(ResourceManager, AddUnderTakenNameReturnsStoredResourceAndCountsIt)
{
    // The counter is static and shared by the tests, so a test that checks it resets it first.
    Tracked::alive = 0;
    ResourceManager<Tracked> manager;
    Tracked* first = new Tracked;
    EXPECT_EQ(first, manager.Add("a", first));

    auto second = std::make_unique<Tracked>(); // not stored: stays ours
    // The name decides, not the pointer: the caller gets the stored resource back and still owns
    // the one it passed. The unique_ptr frees that one.
    EXPECT_EQ(first, manager.Add("a", second.get()));
    EXPECT_EQ(2, manager.Find("a")->refCount);

    manager.Release(first);
    ASSERT_NE(nullptr, manager.Find("a"));
    EXPECT_EQ(1, manager.Find("a")->refCount);
    // The two live instances are first, still held by one reference, and second.
    EXPECT_EQ(2, Tracked::alive);

    manager.Release(first);
    // The last release must clear the lookups by name, by id and by resource together; an entry
    // left in one of them would dangle.
    EXPECT_EQ(nullptr, manager.Find("a"));
    EXPECT_EQ(nullptr, manager.FindById(0));
    EXPECT_TRUE(manager.byEntry.empty());
    EXPECT_EQ(1, Tracked::alive); // only `second` is left
}

TEST(ResourceManager, IdsCountFromZeroAndAreNeverReused)
{
    ResourceManager<Tracked> manager;
    Tracked* a = manager.Add("a", new Tracked);
    manager.Add("b", new Tracked);
    EXPECT_EQ(0, manager.Find("a")->id);
    EXPECT_EQ(1, manager.Find("b")->id);

    // The count is 1, so this destroys the resource and frees its name. The new "a" gets id 2
    // because nextId only goes up, so an old id cannot come to mean another resource.
    manager.Release(a);
    manager.Add("a", new Tracked);
    EXPECT_EQ(2, manager.Find("a")->id);
    EXPECT_EQ(3, manager.nextId);
    EXPECT_EQ(manager.Find("a"), manager.FindById(2));
}

TEST(ResourceManager, GetAndFindByResourceTakeAReference)
{
    ResourceManager<Tracked> manager;
    Tracked* shared = new Tracked;
    manager.Add("b", shared);
    EXPECT_EQ(nullptr, manager.Get("missing"));

    ResourceEntry<Tracked>* entry = manager.Get("b");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(2, entry->refCount);
    // The lookup inside this assertion has a side effect: it takes the third reference, after
    // those from Add and Get.
    EXPECT_EQ(entry, manager.FindByResource(shared));
    EXPECT_EQ(3, entry->refCount);

    Tracked stranger;
    EXPECT_EQ(nullptr, manager.FindByResource(&stranger));
}

TEST(ResourceManager, GetOrCreateMakesADefaultResourceOnce)
{
    Tracked::alive = 0;
    {
        ResourceManager<Tracked> manager;
        Tracked* made = manager.GetOrCreate("Default");
        EXPECT_EQ(made, manager.GetOrCreate("Default"));
        EXPECT_EQ(2, manager.Find("Default")->refCount);
        EXPECT_EQ(1, Tracked::alive);
    }
    // Two references were still outstanding, so the manager's destructor does not wait for counts
    // to reach zero.
    EXPECT_EQ(0, Tracked::alive); // the manager destroys what is left
}

TEST(ResourceManager, ReleaseOfAnUnknownResourceChangesNothing)
{
    ResourceManager<Tracked> manager;
    manager.Add("a", new Tracked);
    Tracked stranger;
    // The pointer is not registered, so it must be neither counted nor deleted; it is a stack
    // object.
    manager.Release(&stranger);
    EXPECT_EQ(1, manager.Find("a")->refCount);
}

TEST(Model, DestructorGivesBackItsMeshAndTextureReferences)
{
    ResourceManager<Mesh> meshes;
    ResourceManager<Texture> textures;
    Texture* texture = textures.Add("wall.png", new Texture);

    auto model = std::make_unique<Model>("level", &meshes, &textures);
    for (const char* name : {"level_a", "level_b"})
    {
        Mesh* mesh = meshes.Add(name, new Mesh(1, nullptr, model.get()));
        model->meshList.push_back(mesh);
        // Each mesh takes its own texture reference: 1 from Add plus 2 makes 3. The destructor
        // returns two, leaving the texture alive, while each mesh drops from 1 to 0 and is
        // removed.
        model->meshTextures.push_back({textures.FindByResource(texture)});
    }
    EXPECT_EQ(3, textures.Find("wall.png")->refCount);

    model.reset();
    EXPECT_EQ(0u, meshes.Count());
    ASSERT_NE(nullptr, textures.Find("wall.png"));
    EXPECT_EQ(1, textures.Find("wall.png")->refCount);
}

TEST(Model, WithoutManagersOwnsItsMeshesAndEntries)
{
    // Nothing else owns them: the model gives back every block they took.
    const long before = TestSupport::LiveAllocations();
    auto model = std::make_unique<Model>();
    model->meshList.push_back(new Mesh(2, nullptr, model.get()));
    // With no manager to make one, the entry is built by hand, and the model must delete it along
    // with its resource.
    auto* entry = new ResourceEntry<Texture>;
    entry->resource = std::make_unique<Texture>();
    model->meshTextures.push_back({entry});
    model.reset();
    EXPECT_EQ(TestSupport::LiveAllocations(), before);
}

TEST(Texture, DestructorFreesReducedLevels)
{
    const long before = TestSupport::LiveAllocations();
    auto texture = std::make_unique<Texture>();
    texture->width = texture->height = 4;
    texture->pixels.reset(new uint8_t[4 * 4 * 4]());
    texture->levelCount = 2;
    texture->levels.reset(new uint8_t*[2]);
    // Level 0 is the same block as pixels, so the destructor must free separately only the levels
    // from 1 up. Level 1 here is 2 x 2 pixels of 4 bytes.
    texture->levels[0] = texture->pixels.get();
    texture->levels[1] = new uint8_t[2 * 2 * 4]();
    texture.reset(); // a double free shows in the sanitizer run
    EXPECT_EQ(TestSupport::LiveAllocations(), before);
}

TEST(Mesh, ConstructorCopiesRecordsAndStartsWithEmptyBounds)
{
    TriangleRecord source[2] = {};
    source[1].positions[2] = {1, 2, 3, 1};
    Mesh mesh(2, source, nullptr);
    // Each record is a triangle with three corners, so 2 records give 6 vertices.
    EXPECT_EQ(6u, mesh.vertexCount);
    EXPECT_EQ(80u, mesh.stride);
    EXPECT_EQ(3.0f, mesh.records[1].positions[2].z);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(mesh.records.get()) % 16);
    // Minimum at plus infinity and maximum at minus infinity make an empty box: the first point
    // merged in replaces both. Starting at 0 would always include the origin.
    EXPECT_TRUE(std::isinf(mesh.boundsMin.x) && mesh.boundsMin.x > 0);
    EXPECT_TRUE(std::isinf(mesh.boundsMax.x) && mesh.boundsMax.x < 0);
    EXPECT_EQ(1.0f, mesh.boundsMin.w);
}
