#pragma once

// For comparing the kernels' two shapes (Lumivex/Context/KernelShape.h) on one
// device: every trace and query of the process runs the renderer's program in
// the given shape while this object lives, then in the shape it had.

#include "../lumivex/LumivexTestEnvironment.h"
#include "../support/CapturedStdout.h"

#include "Lumivex/Render/Renderer.h"

namespace AccelTest
{
    class KernelShapeInUse
    {
    public:
        explicit KernelShapeInUse(LumivexCore::KernelShape shape)
        {
            TestSupport::CapturedStdout quiet; // the build log of a program built now
            LumivexCore::Renderer builder(&LumivexTest::TheContext());
            mPrevious = LumivexCore::Renderer::Shape();
            LumivexCore::Renderer::UseShape(LumivexTest::TheContext(), shape);
        }
        ~KernelShapeInUse() { LumivexCore::Renderer::UseShape(LumivexTest::TheContext(), mPrevious); }
        KernelShapeInUse(const KernelShapeInUse&) = delete;
        KernelShapeInUse& operator=(const KernelShapeInUse&) = delete;

    private:
        LumivexCore::KernelShape mPrevious = LumivexCore::KernelShape::Cpu;
    };

    constexpr LumivexCore::KernelShape kBothKernelShapes[] = {LumivexCore::KernelShape::Cpu,
                                                              LumivexCore::KernelShape::Gpu};
}
