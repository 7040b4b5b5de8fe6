// The render bridge: the render list's order and matrices, the triangle
// stream, and the library objects of drawable entities on the CPU device.

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine/Cameras/CameraComponent.h"
#include "Engine/Components/MaterialComponent.h"
#include "Engine/Components/MeshComponent.h"
#include "Engine/Components/SkinningComponent.h"
#include "Engine/Resources/ResourceManager.h"
#include "Engine/Resources/Texture.h"
#include "Game/Bridge/RenderBridge.h"
#include "Game/Bridge/RenderNodes.h"
#include "Game/Lighting/ArenaLights.h"
#include "Game/World/World.h"
#include "GameWorld.h"
#include "Physics/PhysicsWorld.h"
#include "Physics/Components/CharacterComponent.h"

using namespace Game;

namespace
{
    // Returns an entity the caller owns: the tests keep it in a unique_ptr and never add it to the
    // scene, so it does not turn up in the render list. 1.047197 is 60 degrees in radians.
    Engine::Entity* CameraEntity()
    {
        auto* entity = new Engine::Entity("Camera");
        entity->GetComponents().AddComponent<Engine::CameraComponent>(new Engine::PerspectiveCamera(
            {0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 1.047197f, 4.0f / 3.0f, 1, 1000, 0));
        return entity;
    }

    // Updates the transform after setting the position, so the local matrix is current before the
    // scene gets the entity. A null parent is passed as id -1, which puts the entity directly
    // under the root.
    Engine::Entity* Add(Engine::Scene& scene, const char* name, Engine::Entity* parent, const Engine::Vector4& at)
    {
        auto* entity = new Engine::Entity(name);
        entity->transform.position = at;
        entity->transform.Update();
        scene.AddEntity(entity, parent ? parent->id : -1, false);
        return entity;
    }

    // Copies the bytes, because reading the float through an integer pointer would break the
    // aliasing rules and a conversion would lose the pattern: the bits of integer 7 form a tiny
    // float that truncates to 0.
    uint32_t Bits(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        return bits;
    }

    // The library context, once per test process.
    void EnsureContext()
    {
        // A function-local static is initialised on the first call only, so later calls skip the
        // lambda.
        static bool created = [] {
            Lumivex::Context::Initialize(Lumivex::Context::CPU);
            return true;
        }();
        (void)created;
    }
}

TEST(RenderBridge, ListVisitsRootThenChildrenLastFirst)
{
    Engine::Scene scene;
    Engine::Entity* a = Add(scene, "A", nullptr, {1, 0, 0, 1});
    Add(scene, "B", nullptr, {0, 0, 5, 1});
    Add(scene, "A1", a, {0, 2, 0, 1});
    std::unique_ptr<Engine::Entity> camera(CameraEntity());

    RenderList list;
    GatherRenderList(scene, camera.get(), list);
    std::vector<std::string> names;
    for (const RenderItem& item : list)
        names.push_back(item.entity->name);
    // B was added after A and so comes before it; A1 follows its own parent.
    EXPECT_EQ((std::vector<std::string>{"Root", "B", "A", "A1"}), names);
    // A1's world matrix is its local matrix times A's: translations add up.
    EXPECT_EQ(1.0f, list[3].world.At(3, 0));
    EXPECT_EQ(2.0f, list[3].world.At(3, 1));
    EXPECT_EQ(1.0f, list[3].world.At(3, 3));
    EXPECT_TRUE(camera->GetComponents().GetComponent<Engine::CameraComponent>()->camera->viewValid);
}

TEST(RenderBridge, NoCameraComponentGivesAnEmptyList)
{
    Engine::Scene scene;
    Add(scene, "A", nullptr, {1, 0, 0, 1});
    Engine::Entity notACamera("Camera");
    RenderList list;
    GatherRenderList(scene, &notACamera, list);
    EXPECT_TRUE(list.empty());
}

// Once physics runs a character stands at its body's position, turned by its
// own heading (the entity's rotation, yaw only), never by the capsule's
// rotation, which would tilt the model.
TEST(RenderBridge, CharactersTakeTheirBodyPositionAndTheirHeadingNotTheCapsulesRotation)
{
    GameTest::GameWorld game(false);
    Engine::Entity* enemy = game.Enemy(0).entity;
    const float heading = 1.0f;
    Face(game.Enemy(0), heading);
    enemy->transform.Update();
    std::unique_ptr<Engine::Entity> camera(CameraEntity());

    // Gathers a new list on every call, so it shows the scene as it is before or after physics
    // starts.
    auto worldOf = [&](const Engine::Entity* entity) {
        RenderList list;
        GatherRenderList(game.Scene(), camera.get(), list);
        for (const RenderItem& item : list)
            if (item.entity == entity)
                return item.world;
        // A non-fatal failure is used because gtest's fatal ones return void, which a lambda
        // returning a matrix cannot do.
        ADD_FAILURE() << "not in the list";
        return Engine::Matrix4{};
    };

    Engine::Matrix4 before = worldOf(enemy);
    // A yaw of 1 radian makes this element cos 1, about 0.54; without any rotation it would be 1.
    EXPECT_NE(1.0f, before.At(0, 0)) << "before physics the local rotation applies";
    EXPECT_EQ(200.0f, before.At(3, 0));

    game.Scene().StartPhysics();
    // The capsule tips over; the model must not.
    btTransform tilted = game.Enemy(0).Character()->ghost->getWorldTransform();
    // Replaces only the rotation and keeps the origin, so the body's position is unchanged. The
    // tilt is 0.7 radians, about 40 degrees, around x.
    tilted.setRotation(btQuaternion(btVector3(1, 0, 0), 0.7f));
    game.Enemy(0).Character()->ghost->setWorldTransform(tilted);

    Engine::Matrix4 after = worldOf(enemy);
    Engine::Vector4 body = game.Enemy(0).Character()->Position();
    // Each of the first three rows is a model axis in world space and the last is the position.
    // For a heading of 1 the forward row is about (0.84, 0, 0.54), with no trace of the 0.7 tilt.
    const float expected[4][3] = {{std::cos(heading), 0.0f, -std::sin(heading)}, // model x
                                  {0.0f, 1.0f, 0.0f},                             // up stays up
                                  {std::sin(heading), 0.0f, std::cos(heading)},   // model forward, yawed
                                  {body.x, body.y, body.z}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[r][c], after.At(r, c), 1e-5f) << "row " << r << ", column " << c;
}

TEST(RenderBridge, StreamCarriesTheTextureIdBitsInEveryCorner)
{
    Engine::Mesh mesh(100, nullptr, nullptr); // 300 vertex slots
    for (uint64_t t = 0; t < 100; ++t)
        mesh.records[t].positions[0] = {static_cast<float>(t), 0, 0, 1};
    std::vector<float> stream;
    BuildTriangleStream(mesh, 7, stream);
    // 100 triangles of 60 floats each; those 60 are three corners of 20.
    ASSERT_EQ(6000u, stream.size());
    EXPECT_EQ(300u, stream.size() / 20) << "vertex slots";
    for (size_t t = 0; t < 100; ++t)
    {
        const float* record = stream.data() + 60 * t;
        EXPECT_EQ(static_cast<float>(t), record[0]);
        // Floats 48 to 59 are the record's last three groups of four, one per corner, and 50, 54
        // and 58 are the third float of each.
        for (size_t slot : {50, 54, 58})
            EXPECT_EQ(7u, Bits(record[slot])) << "triangle " << t << " float " << slot << ": the integer's bits, not 7.0";
    }
}

TEST(RenderBridge, DrawableEntitiesGetNodesAndInstances)
{
    EnsureContext();
    GameTest::GameWorld game(false);
    Lumivex::Scene scene(2000000);
    Lumivex::TextureManager textures(4096, 4096, 100);
    scene.SetTextureManager(&textures);

    std::unique_ptr<Engine::Entity> camera(CameraEntity());
    RenderList list;
    GatherRenderList(game.Scene(), camera.get(), list);
    int drawn = 0;
    int dynamic = 0;
    for (const RenderItem& item : list)
    {
        Engine::ComponentMap& components = item.entity->GetComponents();
        bool drawable = components.HasComponent<Engine::MeshComponent>() &&
                        components.HasComponent<Engine::MaterialComponent>();
        // The return value tells whether a node was made, which must hold exactly for entities
        // with both a mesh and a material. InstanceOf is checked after this call, which is what
        // gives a drawable its instance.
        EXPECT_EQ(drawable, CreateRenderNode(*item.entity, textures, scene)) << item.entity->name;
        EXPECT_EQ(drawable, InstanceOf(*item.entity) != nullptr) << item.entity->name;
        drawn += drawable;
        dynamic += drawable && components.HasComponent<Engine::SkinningComponent>();
        if (item.entity->name.rfind("Level_Col_", 0) == 0)
        {
            EXPECT_FALSE(drawable) << "collision pieces are listed but never drawn";
        }
    }
    EXPECT_GT(drawn, 64) << "level, demons and every fireball";
    EXPECT_EQ(4 * static_cast<int>(game.Enemy(0).animatedParts.size()), dynamic);
    UpdateRenderNodes(list); // every instance and animated node takes its data without complaint
}

TEST(RenderBridge, ATextureLargerThanTheAtlasIsNamedWithWhatBecomesOfIt)
{
    // The library drops such a texture without a word, and the walls that
    // wear it render white: the bridge says so on the console.
    Engine::ResourceManager<Engine::Mesh> meshes;
    Engine::ResourceManager<Engine::Texture> textures;
    Engine::Mesh* mesh = meshes.Add("wall", new Engine::Mesh(1, nullptr, nullptr));
    auto* wide = new Engine::Texture;
    wide->width = 9000;
    wide->height = 16;
    textures.Add("Data/Level/wide.png", wide);
    Engine::Entity entity("Wall");
    entity.GetComponents().AddComponent<Engine::MeshComponent>(mesh, &meshes);
    entity.GetComponents().AddComponent<Engine::MaterialComponent>(&textures, textures.Get("Data/Level/wide.png"));

    EXPECT_EQ(OversizedTextureLine(entity, 8192),
              "Texture Data/Level/wide.png (9000 x 16 pixels) is larger than the 8192 x 8192 texture atlas and is "
              "dropped: its surfaces render white");
    EXPECT_EQ(OversizedTextureLine(entity, 9000), "") << "a texture as wide as the atlas fits";
    Engine::Entity bare("Marker");
    EXPECT_EQ(OversizedTextureLine(bare, 8192), "") << "an entity that is not drawn has no texture";
}

TEST(RenderBridge, PrimaryRaysTakeTheCameraFieldOfViewInDegrees)
{
    EnsureContext();
    // A wall 10 units ahead that covers only what lies more than 25 degrees
    // above the view axis: a 60-degree view sees it in its top rows, a view
    // given the radians as degrees (about 1 degree) would not see it at all.
    Engine::TriangleRecord wall{};
    // 10 * tan 25 is about 4.66, the wall's lower edge. Half of a 60-degree view reaches 10 * tan
    // 30, about 5.77, so the wall fills the strip between; a 1-degree view would end near 0.09.
    const float low = 10.0f * std::tan(25.0f * 3.14159265f / 180.0f);
    wall.positions[0] = {-100, low, -10, 1};
    wall.positions[1] = {100, low, -10, 1};
    wall.positions[2] = {0, 100, -10, 1};
    for (Engine::Vector4& n : wall.normals)
        n = {0, 0, 1, 0};
    Lumivex::Scene scene(3);
    Lumivex::Node* node = scene.CreateNode(3, Lumivex::Node::Static);
    node->SetData(&wall.positions[0].x, 3);
    Lumivex::Aggregate aggregate(Lumivex::Aggregate::Naive, &scene, "");

    Engine::PerspectiveCamera camera({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 1.047197f, 1.0f, 1, 1000, 0);
    // An odd size gives a true middle: column 16 and row 16 have 16 pixels on either side. The
    // square target matches the camera's aspect ratio of 1.
    Lumivex::RenderTarget target(33, 33);
    Lumivex::RayGenerator rays;
    GeneratePrimaryRays(camera, rays, target);
    Lumivex::Renderer renderer;
    renderer.Render(&scene, &aggregate, &rays, &target);

    const float* pixels = static_cast<const float*>(target.GetData());
    // Four floats per pixel, rows of 33: pixel (16, 32) starts at float 4 * (32 * 33 + 16) = 4288.
    auto pixel = [&](int x, int y) { return pixels + 4 * (y * 33 + x); };
    const float* top = pixel(16, 32);    // row 0 is the bottom of the view
    const float* centre = pixel(16, 16);
    const float* bottom = pixel(16, 0);
    EXPECT_EQ(centre[0], bottom[0]) << "centre and bottom see the background";
    EXPECT_NE(centre[0], top[0]) << "the top row sees the wall";
    // The test deletes the node itself, while the scene is still alive: locals are destroyed only
    // after this line.
    delete node;
}

// The game's lighting end to end through the bridge, on the real level: a
// fireball in flight near a wall lights it, so the traced view of the wall
// is brighter than without it.
TEST(RenderBridge, AFireballInFlightBrightensTheWallsNearIt)
{
    EnsureContext();
    GameTest::GameWorld game(false);
    TraceCapacity capacity;
    capacity.width = 160, capacity.height = 120, capacity.atlasSide = 4096;
    RenderBridge bridge(capacity);
    CreateCamera(game.world, 4.0f / 3.0f);
    RenderList list;
    bridge.CreateRenderNodes(game.Scene(), game.world.camera, list, true);
    bridge.CreateAggregate();

    Engine::PerspectiveCamera& camera = CameraOf(game.world);
    camera.eye = {300.0f, 25.0f, 60.0f, 1.0f};
    camera.target = {450.0f, 50.0f, 60.0f, 1.0f};
    camera.direction = Engine::Normalize3(camera.target - camera.eye);
    camera.viewValid = false;

    auto meanBrightness = [&]() {
        const float seconds = 1.0f;
        list.clear();
        GatherRenderList(game.Scene(), game.world.camera, list);
        UpdateRenderNodes(list, nullptr, &seconds);
        bridge.Refresh();
        LightingMoment moment;
        moment.eye = camera.eye;
        moment.forward = camera.direction;
        moment.seconds = seconds;
        bridge.SetLights(ChooseLights(game.Cast(), moment));
        bridge.Trace(camera);
        const float* pixels = bridge.Pixels();
        double sum = 0.0;
        for (unsigned i = 0; i < bridge.Width() * bridge.Height(); ++i)
            sum += pixels[4 * i] + pixels[4 * i + 1] + pixels[4 * i + 2];
        return sum / (bridge.Width() * bridge.Height());
    };
    const double dark = meanBrightness();

    Projectile& fireball = *game.Cast().freeList.back();
    fireball.active = true;
    fireball.position = {410.0f, 45.0f, 110.0f, 1.0f}; // beside the view, a wall's length from the eye
    fireball.entity->transform.position = fireball.position;
    fireball.entity->transform.clean = false;
    fireball.entity->transform.Update();
    game.Cast().activeList.push_back(&fireball);
    const double lit = meanBrightness();
    EXPECT_GT(lit, 1.2 * dark) << "mean brightness without the fireball " << dark << ", with it " << lit;
}
