#pragma once

// Lumivex: ray traces triangle scenes with OpenCL.
//
// This header is the library's whole public surface: ten thin handle classes,
// the two records of ray queries and the light record of the renderer. Each handle owns one internal object (two
// for TextureManager) and forwards to it. A caller describes geometry as nodes (ranges of triangles in a scene) and
// instances (a node placed by a 4 x 4 matrix), builds an acceleration structure
// (an Aggregate) over the scene, generates one primary ray per pixel from a
// pinhole camera, and traces the rays into a render target of four floats per
// pixel, which it reads back into host memory. A RayQuery traces rays of the
// caller's own (shadow, ambient occlusion, picking) and hands back one hit per
// ray, or whether anything is hit.
//
// Call order the library relies on:
//   1. Context::Initialize, before any other object is constructed.
//   2. Scene, its nodes (CreateNode + SetData) and instances, SetTextureManager;
//      geometry must be in place before an Aggregate over the scene is built.
//   3. RayGenerator, RenderTarget, Renderer (any order).
//   4. Per frame: Instance::SetTransformation, Node::SetData, Aggregate::Refresh,
//      RayGenerator::GeneratePrimary with the target's size, Renderer::Render,
//      RenderTarget::GetData.
//   5. Context::Release after the last use of every other object.
// All calls come from one thread (the one that called Initialize); nothing is
// locked.
//
// Conventions:
//   - Geometry is counted in vertex slots of 80 bytes (20 floats). Three
//     consecutive slots form one 240-byte triangle record: 15 groups of four
//     floats, namely the three corner positions (x, y, z, 1), the three
//     normals, the three tangents, the three bitangents, then per corner
//     (u, v, texture id, 0) with the texture id stored as the bits of an int.
//   - Matrices are 16 floats in four groups of four. Points are row vectors
//     multiplied from the left: p' = p.x * group 0 + p.y * group 1 +
//     p.z * group 2 + p.w * group 3, so groups 0 to 2 are the images of the x,
//     y and z axes and the translation sits in floats 12 to 14 (a
//     column-major OpenGL matrix has the same memory layout).
//   - Angles are in degrees; the field of view is vertical.
//   - Images are rows of pixels with row 0 at the bottom of the view; pixel
//     (x, y) is at index y * width + x.
//
// Errors: OpenCL failures leave every call as cl::Error (the Khronos C++
// wrapper, <CL/opencl.hpp>, with CL_HPP_ENABLE_EXCEPTIONS; the CMake package
// and lumivex.pc set it), carrying the status and the name of the failing call
// (Context::StatusName names the status). Limits the caller exceeds
// (capacities, counts, ids, indices) leave as std::out_of_range before
// anything is written; arguments no call can use (null pointers, sizes of no
// pixel or beyond the device, another scene's node or aggregate) as
// std::invalid_argument with a sentence, before anything changes or any
// OpenCL object is made; calls out of order (no context yet) as
// std::logic_error. The library never exits the process.
//
// Kernel sources: the library compiles its three OpenCL programs at run time,
// each the first time an object needs it. It reads "Lumivex/RayBuffer.cl",
// "Lumivex/Renderer.cl" and "Lumivex/Texture.cl" from the working directory
// when they are there, else from the installed share/Lumivex/ beside the
// library, else the copies built into the library; the console says which.
// The first Renderer writes the trace program's binary to "renderer.cl_asm" in
// the working directory when it can. Build configuration files (Aggregate) are
// read from the path given, relative to the working directory, and otherwise
// found the way the kernels are (see Aggregate); the shipped ones are
// installed in share/Lumivex/.
//
// Diagnostics (device names, build logs, build statistics) go to standard
// output, unless the environment variable LUMIVEX_QUIET is set to anything but
// "" or "0". LUMIVEX_DUMP_DIR names a directory for "renderer.cl_asm" instead
// of the working directory.

#if defined(_WIN32)
// A DLL exports what it marks and its users import it; members left unmarked
// in an exported class are exported with it, harmlessly.
#if defined(LUMIVEX_BUILDING)
#define LUMIVEX_API __declspec(dllexport)
#else
#define LUMIVEX_API __declspec(dllimport)
#endif
#define LUMIVEX_HIDDEN
#else
#if defined(LUMIVEX_BUILDING)
#define LUMIVEX_API __attribute__((visibility("default")))
#else
#define LUMIVEX_API
#endif
// Members that are part of a class but not of the library's exported surface.
#define LUMIVEX_HIDDEN __attribute__((visibility("hidden")))
#endif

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
    class RayQuery;
}

namespace Lumivex
{
    class Scene;
    class Instance;
    class TextureManager;
    class Aggregate;
    class Renderer;

    // The library-wide compute context: one OpenCL context and one in-order
    // command queue on the first platform. Context objects hold nothing: every
    // one addresses the same process-wide context, so the class is used through
    // its static functions.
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

        // Creates the context over the first OpenCL platform's devices of that
        // type and prints each device's name, versions and extensions. When an
        // OpenGL context (GLX; WGL on Windows) is current on this thread and the platform
        // offers cl_khr_gl_sharing, the OpenCL context shares with it. Throws std::logic_error while a context
        // already exists (release it first), or after a Release once a
        // RayGenerator, RenderTarget, Renderer or RayQuery was made, cl::Error
        // when there is no platform or no device of the type. The kernel
        // programs are built once per process, for the first context: one
        // Initialize/Release cycle per process is supported.
        static void Initialize(const ContextType& type);
        // Waits for work still queued, then deletes the context; does nothing
        // when there is none. Call it after the last use of every other object.
        static void Release();
        // The name of an OpenCL status code, for messages about a cl::Error:
        // "CL_DEVICE_NOT_FOUND" for -1, "CL_SUCCESS" for 0, "unknown OpenCL
        // status" for a code OpenCL does not define. Needs no context.
        static const char* StatusName(int status);
    };

    // A triangle range of a scene. Created by Scene::CreateNode, owned by the
    // caller (delete it); deleting it keeps its triangles in the scene. The
    // scene must outlive the node.
    class LUMIVEX_API Node
    {
    public:
        enum Type : int
        {
            Static = 0,  // built into acceleration structures once
            Dynamic = 1  // rewritten by the caller; re-read on every Aggregate::Refresh
        };

        ~Node();

        // Copies count vertex slots (80 bytes = 20 floats each, three per
        // triangle record; layout at the top of this header) from data into the
        // node, starting at its first slot: data may be reused as soon as the
        // call returns. The device is given the node's whole range before it
        // next reads the scene, in one transfer for every node set since, so
        // filling many nodes costs one round trip. Aggregates built afterwards
        // see the new triangles; a MultiLevel aggregate re-reads Dynamic nodes
        // on Refresh. Throws std::out_of_range when count exceeds the node's
        // vertex count (nothing is copied), std::invalid_argument for null
        // data with a count above 0; a failed transfer raises cl::Error from
        // the call that next reads the scene on the device (a build, Refresh,
        // a render or a query), and is tried again by the one after.
        void SetData(float* data, int count);

        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

    private:
        friend class Scene;
        friend class Instance;
        LUMIVEX_HIDDEN explicit Node(LumivexCore::Node* node);

        LumivexCore::Node* mNode;
    };

    // Store of all triangles (fixed capacity in vertex slots, on the host and on
    // the device) and of the instances. Its node and instance tables only grow.
    // Memory: 240 bytes per triangle of the capacity, taken as nodes are
    // written (the store's untouched pages cost nothing); on the processor
    // device the device buffer is the host store itself, elsewhere the device
    // holds as much again. Stores past 2 GiB (8,947,849 triangles and more)
    // work where the device's largest buffer holds them.
    // Keep it alive while any node, instance, aggregate or render uses it.
    class LUMIVEX_API Scene
    {
    public:
        // Room for vertexCapacity vertex slots (vertexCapacity / 3 triangles).
        // Throws std::logic_error without a context, std::invalid_argument for
        // a capacity below 3 or a store larger than the device's largest
        // buffer, cl::Error when the device buffer cannot be created.
        explicit Scene(int vertexCapacity);
        // Frees the triangles and instances; node and instance handles and the
        // texture manager are not touched (they must not be used afterwards).
        ~Scene();

        // Reserves the next vertexCount vertex slots for a node of the given
        // type; the caller owns (and deletes) the returned node. Its contents
        // are undefined until Node::SetData. Throws std::out_of_range when the
        // scene's capacity would be exceeded (nothing is reserved).
        Node* CreateNode(int vertexCount, Node::Type type);
        // The atlas that MultiLevel renders read textures from; required before
        // rendering a MultiLevel aggregate. Not owned: keep the manager alive
        // while the scene is rendered. Throws std::invalid_argument for null.
        void SetTextureManager(TextureManager* manager);

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

    private:
        friend class Instance;
        friend class Aggregate;
        friend class Renderer;

        LumivexCore::Scene* mScene;
    };

    // A node placed in the scene by a transformation (identity at first). Only
    // MultiLevel aggregates trace instances; the others trace the scene's
    // triangles as stored. The scene keeps the instance when the handle is
    // deleted; scene and node must outlive the handle's use.
    class LUMIVEX_API Instance
    {
    public:
        // Appends an instance of node (a node of this scene) to scene. Throws
        // std::invalid_argument for a null scene or node, or a node created by
        // another scene.
        Instance(Scene* scene, Node* node);
        // Does nothing: the instance stays in the scene.
        ~Instance();

        // Copies 16 floats (layout at the top of this header: images of the x,
        // y and z axes, then the translation in floats 12 to 14) as the
        // instance's placement. A MultiLevel aggregate picks it up at its next
        // Refresh. Throws std::invalid_argument for null.
        void SetTransformation(float* matrix);
        // How the instance glows: 0 (the default) lights it as usual; a factor
        // above 0 draws it at its texture's colour times factor, unlit, and
        // lets shadow rays pass through it, so a light placed inside its own
        // glowing mesh is not blocked by that mesh. A MultiLevel aggregate
        // picks it up at its next Refresh (the other types draw no instances).
        // Throws std::invalid_argument for a negative or non-finite factor.
        void SetEmission(float factor);
        // The node given at construction.
        Node* GetNode();

        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

    private:
        int mIndex;
        Scene* mScene;
        Node* mNode;
    };

    // One texture atlas (an RGBA8 OpenCL image, initially white) with a
    // rectangle packer over it. Textures are addressed by id from the texture
    // id of each triangle corner. Keep it alive while a scene uses it.
    class LUMIVEX_API TextureManager
    {
    public:
        // An atlas of atlasWidth x atlasHeight pixels and room for texture ids
        // 0 .. maxTextures - 1. Throws std::logic_error without a context,
        // std::invalid_argument for a side of 0, an atlas beyond the device's
        // largest image or buffer, or maxTextures 0; cl::Error when the device
        // image or buffer cannot be created.
        TextureManager(unsigned atlasWidth, unsigned atlasHeight, unsigned maxTextures);
        ~TextureManager();

        // Copies width x height pixels of 4 bytes (R, G, B, A, 8 bits each) into
        // the atlas under textureId; rows are packed without padding, the first
        // row in memory first. pixels may be reused when the call returns.
        // textureId -1 picks the lowest free id (not passed back); an id already
        // loaded changes nothing; a texture that does not fit (a side larger
        // than the atlas's, however large) is dropped.
        // Throws std::out_of_range for an id outside 0 .. maxTextures - 1,
        // std::invalid_argument for a side of 0 or null pixels, cl::Error when
        // the upload fails (the id stays free).
        void LoadTexture(unsigned width, unsigned height, unsigned char* pixels, int textureId);

        TextureManager(const TextureManager&) = delete;
        TextureManager& operator=(const TextureManager&) = delete;

    private:
        friend class Scene;

        LumivexCore::AtlasImage* mAtlas;
        LumivexCore::TexturePacker* mPacker;
    };

    // Acceleration structure over a scene's triangles, built on the host at
    // construction and uploaded. The scene must outlive it.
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

        // Builds the structure over the scene's current triangles (and, for
        // MultiLevel, instances). configPath names the build configuration file
        // (ignored by Naive, may be null there); MultiLevel builds its node
        // trees with it, its top-level tree always with
        // "MultiBVH_Toplevel.conf", and Refresh rebuilds Dynamic nodes' trees
        // with "MultiBVH.conf"; it reads each file once and keeps what it read
        // (a file over a mebibyte is refused). Each is looked for as given (relative to the
        // working directory), then by file name in the installed
        // share/Lumivex/, then among the shipped files built into the library
        // (Bounding.conf, MultiBVH.conf, MultiBVH_Toplevel.conf, Spatial.conf);
        // the console names a fallback the first time it serves. A type outside
        // 0 .. 3 creates nothing and is never traced. Throws std::logic_error
        // without a context, std::invalid_argument for a null scene or one
        // without triangles (no node, or only nodes of no vertex slot),
        // std::runtime_error for a missing or invalid configuration (a file
        // that cannot be read, a key missing, of another type or out of its
        // bounds; the message names the file and the key), std::invalid_argument for a MultiLevel scene without
        // instances, std::length_error when the structure exceeds the trace
        // kernels' limits or a buffer would exceed the device's largest (the
        // message gives both sizes), cl::Error for OpenCL failures. Bounding
        // and Spatial build on every CPU the process may use. Bounding holds
        // about 230 bytes per triangle besides the scene (the triangles' test
        // records, one entry record each, the tree); on the processor device
        // nothing of it is held twice.
        Aggregate(Type type, Scene* scene, const char* configPath);
        ~Aggregate();

        // MultiLevel: re-reads the triangles of Dynamic nodes and every
        // instance's transformation, rebuilds what changed and uploads it; a
        // refusal (std::length_error) leaves the last good structure on the
        // device. Throws std::logic_error, changing nothing, when instances were
        // created after the aggregate was built (they would never be traced:
        // build a new Aggregate). Other types: does nothing.
        void Refresh();

        Aggregate(const Aggregate&) = delete;
        Aggregate& operator=(const Aggregate&) = delete;

    private:
        friend class Renderer;
        friend class RayQuery;

        Type mType;
        LumivexCore::Aggregate* mAggregate;
    };

    // One primary ray per pixel from a pinhole camera, kept on the device.
    class LUMIVEX_API RayGenerator
    {
    public:
        // The first one in the process builds the ray program. Throws
        // std::logic_error without a context, cl::Error when the program does
        // not build.
        RayGenerator();
        ~RayGenerator();

        // A camera at eye looking at target, up giving the vertical (world
        // units). fieldOfView, vertical and in degrees, spans height pixels;
        // pixels are square, so the horizontal extent follows from width
        // (aspect is passed to the kernel but changes nothing). Hits nearer
        // than nearDistance or farther than farDistance along a ray are
        // ignored. width and height are the render target's. Enqueues the ray
        // kernel without waiting; a zero width or height generates no rays.
        void GeneratePrimary(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, float aspect, float fieldOfView, int width, int height,
                             float nearDistance, float farDistance);

        RayGenerator(const RayGenerator&) = delete;
        RayGenerator& operator=(const RayGenerator&) = delete;

    private:
        friend class Renderer;

        LumivexCore::RayGenerator* mGenerator;
    };

    // Four 32-bit floats (R, G, B, A) per pixel, on the device with a host copy;
    // row 0 is the bottom of the view, pixel (x, y) at index y * width + x.
    class LUMIVEX_API RenderTarget
    {
    public:
        // width x height pixels, contents undefined until cleared or rendered.
        // The first one in the process builds the clear program. Throws
        // std::logic_error without a context, std::invalid_argument for a side
        // of 0 or more pixels than the device's largest buffer holds, counting
        // the 64 bytes of the ray RayGenerator::GeneratePrimary makes for each
        // pixel (16 bytes of colour), cl::Error for OpenCL failures.
        RenderTarget(unsigned width, unsigned height);
        ~RenderTarget();

        // Sets every pixel to (r, g, b, a); enqueued, not waited for.
        void Clear(float r, float g, float b, float a);
        // Always reallocates (contents undefined); pointers from GetData become
        // invalid. Generate rays for the new size before the next Render.
        // Throws as the constructor does; after any failure the target keeps
        // its size, storage and contents.
        void Resize(unsigned width, unsigned height);
        // Waits for queued work, reads the pixels into the host copy and returns
        // it: width x height x 4 floats. The memory belongs to the render
        // target and stays valid until the next Resize or its destruction.
        void* GetData();
        // The current size in pixels.
        unsigned GetWidth();
        unsigned GetHeight();

        RenderTarget(const RenderTarget&) = delete;
        RenderTarget& operator=(const RenderTarget&) = delete;

    private:
        friend class Renderer;

        LumivexCore::RenderTarget* mTarget;
    };

    // A light for Renderer::SetLights. Colours are linear intensities (1 is
    // a surface's full albedo under light falling straight on it).
    struct Light
    {
        // Of a fixed width, so that a record arriving with another value
        // (a file, a foreign caller) holds it and SetLights can refuse it.
        enum Kind : int
        {
            Directional = 0, // from infinitely far along direction, everywhere alike
            Point = 1        // from position, fading out at radius
        };
        Kind kind;
        float position[3];  // Point: world-space position
        float direction[3]; // Directional: towards the light (need not be of unit length)
        float colour[3];    // linear intensity per channel, each >= 0
        float radius;       // Point: its reach (> 0); its light falls smoothly to zero there
        bool shadows;       // whether shadow rays are traced towards it
    };

    // Traces rays through an aggregate into a render target: one colour per
    // pixel, shaded at the closest hit, the background (0.08, 0.09, 0.12, 1)
    // where nothing is hit; every pixel is written, so a Clear beforehand does
    // not show. Shading without lights: a two-sided surface under a sky
    // (0.22, 0.25, 0.30) / ground (0.14, 0.12, 0.10) ambient, one warm key
    // light from (2, 4, 3) and a headlight along the ray; alpha is 1. Naive,
    // Spatial and Bounding shade white surfaces with the face normal;
    // MultiLevel interpolates the records' normals and takes the colour from
    // the texture atlas (the nearest texel; white for a texture id outside the
    // table or never loaded).
    //
    // With lights (SetLights), the fixed key light and the headlight give way
    // to them: colour = albedo x (ambient as above + the sum over the lights
    // of colour x max(N.L, 0) x falloff x visibility), where N is the normal
    // turned towards the viewer and L the unit direction towards the light;
    // falloff is 1 for a directional light and (1 - (d / radius)^2)^2 for a
    // point light at distance d < radius (0 beyond); visibility is 0 where a
    // shadow ray from the surface towards the light hits anything before
    // reaching it (lights with shadows only), else 1. Shadow rays start just
    // off the surface on the viewer's side, by an offset relative to the
    // point's distance from the origin and from the eye, and are traced only
    // where the light can contribute (the surface faces it, within its
    // radius); for MultiLevel they pass through emissive instances
    // (Instance::SetEmission), which are drawn unlit.
    class LUMIVEX_API Renderer
    {
    public:
        // The first one in the process builds the trace program and writes its
        // binary to "renderer.cl_asm" in the working directory (skipped when it
        // cannot be written). Throws std::logic_error without a context,
        // cl::Error when the program does not build.
        Renderer();
        ~Renderer();

        // Picks the trace kernel by the aggregate's type and enqueues it; call
        // RenderTarget::GetData for the image. aggregate must have been built
        // over scene; an unknown type renders nothing. Throws
        // std::invalid_argument for a null argument or an aggregate built over
        // another scene, std::logic_error when the rays were not generated for
        // the target's size, or for a MultiLevel aggregate when the scene has
        // no texture manager; cl::Error for OpenCL failures. All four objects must stay alive until the
        // image has been read.
        void Render(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);

        // The most lights one Render takes.
        static const int kMaxLights = 16;
        // Copies count lights for the following Renders (of this renderer);
        // count 0, with any pointer (null included), gives the shading without
        // lights. An image also carries the lights in its rays, so it needs at
        // least 2 + 6 x count pixels: Render throws std::logic_error for a
        // smaller one. Throws std::invalid_argument, before anything changes,
        // for count outside 0 .. kMaxLights, null lights with count above 0,
        // an unknown kind, a non-finite value, a negative colour, a point
        // light's radius not above 0 or a directional light without a
        // direction.
        void SetLights(const Light* lights, int count);

        Renderer(const Renderer&) = delete;
        Renderer& operator=(const Renderer&) = delete;

    private:
        LumivexCore::Renderer* mRenderer;
    };

    // A ray of the caller's own for RayQuery: hits are searched strictly
    // between nearDistance and farDistance along it, in units of the
    // direction's length (the direction need not be of unit length). A ray
    // whose farDistance is not beyond its nearDistance hits nothing.
    struct Ray
    {
        float origin[3];
        float nearDistance;
        float direction[3];
        float farDistance;
    };

    // What a ray hit: the closest hit along it. The point hit is
    // (1 - u - v) * p0 + u * p1 + v * p2 of the triangle's corners, and
    // origin + distance * direction. triangle counts from 0 within its node,
    // node counts the scene's nodes in the order they were created, instance
    // the scene's instances likewise (MultiLevel only; -1 for the other
    // aggregate types, which trace the triangles as stored). A miss has
    // triangle, node and instance -1 and an infinite distance.
    struct Hit
    {
        float distance;
        float u, v;
        int triangle;
        int node;
        int instance;
    };

    // Traces the caller's own rays through any aggregate, as the Renderer
    // traces the camera's: closest hits, or only whether anything is hit.
    // Rays next to each other in the array that go the same way (a tile of
    // camera rays, the shadow rays of neighbouring points) are traced together
    // and fastest; any order gives the same hits. Each call traces the rays in
    // chunks of up to 2,097,152: it writes a chunk's rays into device memory,
    // traces them and reads their results back, the writing and reading
    // shared out over the processor's threads, and returns once every result
    // is written. Memory per ray: 96 bytes on the device for each ray of the
    // largest chunk (its ray and hit records), at most 192 MiB, and nothing
    // else, but for calls of up to 4096 rays, which hold as much again in host
    // memory; held during the call and kept for the next until the RayQuery is
    // destroyed. A cl::Error may leave the results of later chunks unwritten.
    class LUMIVEX_API RayQuery
    {
    public:
        // The first one in a process without a Renderer builds the trace
        // program. Throws std::logic_error without a context, cl::Error when the
        // program does not build.
        RayQuery();
        ~RayQuery();

        // Writes hits[i] for rays[i], i < count. For a MultiLevel aggregate the
        // rays are in world space and reach instances as last placed by
        // Refresh. Throws std::invalid_argument for a null aggregate, a
        // negative count, or null arrays with a positive count; cl::Error for
        // OpenCL failures. An aggregate of a type outside 0 .. 3 hits nothing.
        void Intersect(Aggregate* aggregate, const Ray* rays, Hit* hits, int count);
        // Writes occluded[i]: whether rays[i] hits anything between its near and
        // far distance. Each ray stops at the first hit it finds, so this is
        // cheaper than Intersect. Throws as Intersect does.
        void Occluded(Aggregate* aggregate, const Ray* rays, bool* occluded, int count);

        RayQuery(const RayQuery&) = delete;
        RayQuery& operator=(const RayQuery&) = delete;

    private:
        LumivexCore::RayQuery* mQuery;
    };
}
