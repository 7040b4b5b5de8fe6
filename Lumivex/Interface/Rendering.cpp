// Exported handles of a frame: RayGenerator, RenderTarget and Renderer.

#include "Lumivex/Lumivex.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Interface/ArgumentChecks.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Rays/RayRecord.h"
#include "Lumivex/Render/FrameLights.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"

#include <stdexcept>
#include <string>

namespace Lumivex
{
    // Wraps one core object per handle: the constructor allocates it, the destructor deletes it,
    // and the calls between forward to it. Each constructor goes through Context::Require first,
    // so without a context it throws before anything is allocated. Sizes and pointers are checked
    // here, ahead of the core call they protect. The handles meet in Renderer::Render, which
    // unwraps all four and passes their core objects on together.
    RayGenerator::RayGenerator()
        : mGenerator(new LumivexCore::RayGenerator(&LumivexCore::Context::Require("RayGenerator")))
    {
    }

    RayGenerator::~RayGenerator() { delete mGenerator; }

    void RayGenerator::GeneratePrimary(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                                       float upX, float upY, float upZ, float aspect, float fieldOfView, int width,
                                       int height, float nearDistance, float farDistance)
    {
        // Eye and target are points, so w is 1; up is a direction, so w is 0 and a translation
        // would leave it unchanged.
        mGenerator->SetCamera({eyeX, eyeY, eyeZ, 1.0f}, {targetX, targetY, targetZ, 1.0f}, {upX, upY, upZ, 0.0f},
                              aspect, fieldOfView, width, height, nearDistance, farDistance);
        // Generate takes no arguments and relies on the camera stored by SetCamera, so the two
        // calls must stay in this order.
        mGenerator->Generate();
    }

    namespace
    {
        // A 1920 x 1080 target therefore needs 2,073,600 x 16 = 33,177,600 bytes.
        constexpr uint64_t kPixelBytes = 16; // four floats

        // The target's pixels, and the rays RayGenerator::GeneratePrimary
        // makes for it (64 bytes a pixel, four times the pixel), must each fit
        // in one device buffer: a target no ray buffer can cover is refused
        // here rather than in the generator, which documents no refusal.
        void RequireRenderable(LumivexCore::Context& context, const char* call, unsigned width, unsigned height)
        {
            LumivexCore::RequirePixels(context, call, "a render target", width, height, kPixelBytes);
            LumivexCore::RequireBuffer(context, call,
                                       "one ray per pixel of a render target of " + std::to_string(width) + " x " +
                                           std::to_string(height) + " pixels",
                                       uint64_t(width) * height, sizeof(LumivexCore::RayRecord));
        }

        LumivexCore::RenderTarget* CreateRenderTarget(unsigned width, unsigned height)
        {
            LumivexCore::Context& context = LumivexCore::Context::Require("RenderTarget");
            RequireRenderable(context, "RenderTarget", width, height);
            return new LumivexCore::RenderTarget(&context, width, height);
        }
    }

    RenderTarget::RenderTarget(unsigned width, unsigned height) : mTarget(CreateRenderTarget(width, height)) {}

    RenderTarget::~RenderTarget() { delete mTarget; }

    void RenderTarget::Clear(float r, float g, float b, float a) { mTarget->Clear(r, g, b, a); }

    void RenderTarget::Resize(unsigned width, unsigned height)
    {
        RequireRenderable(LumivexCore::Context::Require("RenderTarget::Resize"), "RenderTarget::Resize", width, height);
        mTarget->Resize(width, height);
    }

    void* RenderTarget::GetData() { return mTarget->GetData(); }

    unsigned RenderTarget::GetWidth() { return mTarget->GetWidth(); }

    unsigned RenderTarget::GetHeight() { return mTarget->GetHeight(); }

    Renderer::Renderer() : mRenderer(new LumivexCore::Renderer(&LumivexCore::Context::Require("Renderer"))) {}

    Renderer::~Renderer() { delete mRenderer; }

    void Renderer::Render(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        // The null checks come first because the scene comparison below dereferences both
        // aggregate and scene.
        LumivexCore::RequireObject(scene, "Renderer::Render", "the scene");
        LumivexCore::RequireObject(aggregate, "Renderer::Render", "the aggregate");
        LumivexCore::RequireObject(rays, "Renderer::Render", "the ray generator");
        LumivexCore::RequireObject(target, "Renderer::Render", "the render target");
        // An aggregate indexes the triangles of the scene it was built over; with
        // another scene's store it would draw that scene's triangles, or read past them.
        if (aggregate->mAggregate != nullptr && aggregate->mAggregate->GetScene() != scene->mScene)
            throw std::invalid_argument("Renderer::Render: the aggregate was built over another scene; render it "
                                        "with the scene it was built over");
        // mAggregate can still be null here, for a type outside 0 to 3; the comparison above skips
        // that case and the type is passed along with it.
        mRenderer->Render(aggregate->mType, scene->mScene, aggregate->mAggregate, rays->mGenerator, target->mTarget);
    }

    void Renderer::SetLights(const Light* lights, int count)
    {
        mRenderer->SetLights(LumivexCore::LightRecordsOf(lights, count, "Renderer::SetLights"));
    }
}
