// Exported handles of a frame: RayGenerator, RenderTarget and Renderer.

#include "Lumivex/Lumivex.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"

namespace Lumivex
{
    RayGenerator::RayGenerator()
        : mGenerator(new LumivexCore::RayGenerator(&LumivexCore::Context::Require("RayGenerator")))
    {
    }

    RayGenerator::~RayGenerator() { delete mGenerator; }

    void RayGenerator::GeneratePrimary(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                                       float upX, float upY, float upZ, float aspect, float fieldOfView, int width,
                                       int height, float nearDistance, float farDistance)
    {
        mGenerator->SetCamera({eyeX, eyeY, eyeZ, 1.0f}, {targetX, targetY, targetZ, 1.0f}, {upX, upY, upZ, 0.0f},
                              aspect, fieldOfView, width, height, nearDistance, farDistance);
        mGenerator->Generate();
    }

    RenderTarget::RenderTarget(unsigned width, unsigned height)
        : mTarget(new LumivexCore::RenderTarget(&LumivexCore::Context::Require("RenderTarget"), width, height))
    {
    }

    RenderTarget::~RenderTarget() { delete mTarget; }

    void RenderTarget::Clear(float r, float g, float b, float a) { mTarget->Clear(r, g, b, a); }

    void RenderTarget::Resize(unsigned width, unsigned height) { mTarget->Resize(width, height); }

    void* RenderTarget::GetData() { return mTarget->GetData(); }

    unsigned RenderTarget::GetWidth() { return mTarget->GetWidth(); }

    unsigned RenderTarget::GetHeight() { return mTarget->GetHeight(); }

    Renderer::Renderer() : mRenderer(new LumivexCore::Renderer(&LumivexCore::Context::Require("Renderer"))) {}

    Renderer::~Renderer() { delete mRenderer; }

    void Renderer::Render(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        mRenderer->Render(aggregate->mType, scene->mScene, aggregate->mAggregate, rays->mGenerator, target->mTarget);
    }
}
