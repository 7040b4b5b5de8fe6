#pragma once

// Lumivex: ray traces triangle scenes with OpenCL.
//
// This header is the library's whole public surface: nine thin handle classes.
// Each handle owns one internal object (two for TextureManager) and forwards to
// it. Call order the library relies on:
//   1. Context::Initialize, before any other object is constructed.
//   2. Scene, its nodes (CreateNode + SetData) and instances, SetTextureManager;
//      geometry must be in place before an Aggregate over the scene is built.
//   3. RayGenerator, RenderTarget, Renderer (any order).
//   4. Per frame: Instance::SetTransformation, Node::SetData, Aggregate::Refresh,
//      RayGenerator::GeneratePrimary with the target's size, Renderer::Render,
//      RenderTarget::GetData.
//   5. Context::Release after the last use of every other object.
// OpenCL failures leave every call as cl::Error; limits the caller exceeds
// (capacities, counts, ids, indices) leave as std::out_of_range before anything
// is written.

#if defined(LUMIVEX_BUILDING)
#define LUMIVEX_API __attribute__((visibility("default")))
#else
#define LUMIVEX_API
#endif
// Members that are part of a class but not of the library's exported surface.
#define LUMIVEX_HIDDEN __attribute__((visibility("hidden")))

namespace LumivexCore
{
    class Scene;
    class Node;
    class AtlasImage;
    class TexturePacker;
    class Aggregate;
    class RayGenerator;
    class RenderTarget;
    class Renderer;
}

namespace Lumivex
{
    class Scene;
    class Instance;
    class TextureManager;
    class Aggregate;
    class Renderer;

    // The library-wide compute context. Context objects hold nothing: every one
    // addresses the same process-wide context.
    class LUMIVEX_API Context
    {
    public:
        // Fixed underlying types: every int is a value of these enumerations,
        // as callers may pass any (out-of-range values have a meaning below).
        enum ContextType : int
        {
            CPU = 0,
            GPU = 1 // any non-zero value selects GPU devices
        };

        // Creates the context over the first platform's devices of that type and
        // prints each device's name, versions and extensions. Throws
        // std::logic_error while a context already exists (release it first).
        static void Initialize(const ContextType& type);
        // Deletes the context; does nothing when there is none.
        static void Release();
    };

    // A triangle range of a scene. Created by Scene::CreateNode, owned by the
    // caller; deleting it keeps its triangles in the scene.
    class LUMIVEX_API Node
    {
    public:
        enum Type : int
        {
            Static = 0,  // built into acceleration structures once
            Dynamic = 1  // rewritten by the caller; re-read on every Aggregate::Refresh
        };

        ~Node();

        // Copies count vertex slots (80 bytes each, three per triangle record)
        // into the node and uploads the node's whole range, blocking. Throws
        // std::out_of_range when count exceeds the node's vertex count.
        void SetData(float* data, int count);

        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

    private:
        friend class Scene;
        friend class Instance;
        LUMIVEX_HIDDEN explicit Node(LumivexCore::Node* node);

        LumivexCore::Node* mNode;
    };

    // Store of all triangles (fixed capacity in vertex slots) and instances.
    class LUMIVEX_API Scene
    {
    public:
        explicit Scene(int vertexCapacity);
        ~Scene();

        // Reserves vertexCount vertex slots; the caller owns the returned node.
        // Throws std::out_of_range when the scene's capacity would be exceeded.
        Node* CreateNode(int vertexCount, Node::Type type);
        // Not owned; the two-level trace reads the atlas through it.
        void SetTextureManager(TextureManager* manager);

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

    private:
        friend class Instance;
        friend class Aggregate;
        friend class Renderer;

        LumivexCore::Scene* mScene;
    };

    // A node placed in the scene by a transformation (identity at first). The
    // scene keeps the instance when the handle is deleted.
    class LUMIVEX_API Instance
    {
    public:
        Instance(Scene* scene, Node* node);
        ~Instance();

        // 16 floats: images of the x, y, z axes, then the translation.
        void SetTransformation(float* matrix);
        Node* GetNode();

        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

    private:
        int mIndex;
        Scene* mScene;
        Node* mNode;
    };

    // One texture atlas with a rectangle packer over it.
    class LUMIVEX_API TextureManager
    {
    public:
        TextureManager(unsigned atlasWidth, unsigned atlasHeight, unsigned maxTextures);
        ~TextureManager();

        // RGBA8 pixels, rows packed, first row first. textureId −1 picks the
        // lowest free id; a texture that does not fit is dropped. Throws
        // std::out_of_range for an id outside 0 .. maxTextures − 1.
        void LoadTexture(unsigned width, unsigned height, unsigned char* pixels, int textureId);

        TextureManager(const TextureManager&) = delete;
        TextureManager& operator=(const TextureManager&) = delete;

    private:
        friend class Scene;

        LumivexCore::AtlasImage* mAtlas;
        LumivexCore::TexturePacker* mPacker;
    };

    // Acceleration structure over a scene's triangles, built at construction.
    class LUMIVEX_API Aggregate
    {
    public:
        enum Type : int
        {
            Naive = 0,      // every ray against every triangle
            Spatial = 1,    // KD-tree
            Bounding = 2,   // bounding volume hierarchy
            MultiLevel = 3  // BVH per node under a BVH over the instances
        };

        // configPath names the build configuration file (ignored by Naive). A
        // type outside 0 .. 3 creates nothing and is never traced.
        Aggregate(Type type, Scene* scene, const char* configPath);
        ~Aggregate();

        void Refresh();

        Aggregate(const Aggregate&) = delete;
        Aggregate& operator=(const Aggregate&) = delete;

    private:
        friend class Renderer;

        Type mType;
        LumivexCore::Aggregate* mAggregate;
    };

    // One primary ray per pixel from a pinhole camera.
    class LUMIVEX_API RayGenerator
    {
    public:
        RayGenerator();
        ~RayGenerator();

        // fieldOfView is vertical, in degrees; width and height are the render
        // target's. A zero width or height generates no rays.
        void GeneratePrimary(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, float aspect, float fieldOfView, int width, int height,
                             float nearDistance, float farDistance);

        RayGenerator(const RayGenerator&) = delete;
        RayGenerator& operator=(const RayGenerator&) = delete;

    private:
        friend class Renderer;

        LumivexCore::RayGenerator* mGenerator;
    };

    // Four floats (RGBA) per pixel; row 0 is the bottom of the view.
    class LUMIVEX_API RenderTarget
    {
    public:
        RenderTarget(unsigned width, unsigned height);
        ~RenderTarget();

        void Clear(float r, float g, float b, float a);
        // Always reallocates; pointers from GetData become invalid.
        void Resize(unsigned width, unsigned height);
        // Blocking read-back; the memory belongs to the render target.
        void* GetData();
        unsigned GetWidth();
        unsigned GetHeight();

        RenderTarget(const RenderTarget&) = delete;
        RenderTarget& operator=(const RenderTarget&) = delete;

    private:
        friend class Renderer;

        LumivexCore::RenderTarget* mTarget;
    };

    // Traces rays through an aggregate into a render target.
    class LUMIVEX_API Renderer
    {
    public:
        Renderer();
        ~Renderer();

        // Picks the trace kernel by the aggregate's type; an unknown type renders
        // nothing. The rays must have been generated for the target's size.
        void Render(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);

        Renderer(const Renderer&) = delete;
        Renderer& operator=(const Renderer&) = delete;

    private:
        LumivexCore::Renderer* mRenderer;
    };
}
