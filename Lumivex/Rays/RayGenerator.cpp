/*
 * Turns a camera into ray records in a device buffer. SetCamera stores the basis and sizes the
 * buffer, ComputeArguments derives the kernel's values from that stored state, and Generate binds
 * and enqueues them, so nothing is launched until a camera with a non-zero size has been set. The
 * built program is shared by the generators of the process, while the camera and the ray buffer
 * belong to each one.
 */
#include "Lumivex/Rays/RayGenerator.h"

#include "Lumivex/Context/KernelProgram.h"

#include <cmath>

namespace LumivexCore
{
    namespace
    {
        KernelProgram* gRayProgram = nullptr; // built once, kept for the process
        enum RayKernels { kPrimary };

        // Divides all four lanes by the length over all four (w is 0 here).
        float4 Normalise4(const float4& v)
        {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
            return v * (1.0f / length);
        }

        float4 Normalise3(const float4& v)
        {
            const float length = std::sqrt(Dot3(v, v));
            return {v.x / length, v.y / length, v.z / length, 0.0f};
        }
    }

    RayGenerator::RayGenerator(Context* context) : mContext(context)
    {
        // The first generator builds the program with its own context; later ones reuse it and
        // skip the build.
        if (gRayProgram == nullptr)
        {
            gRayProgram = new KernelProgram(LoadProgram(*mContext, "Lumivex/RayBuffer.cl", {"Primary"}));
            Context::NoteProcessProgram();
        }
    }

    bool RayGenerator::ProgramBuilt() { return gRayProgram != nullptr; }

    void RayGenerator::SetCamera(const float4& eye, const float4& target, const float4& up, float aspect,
                                 float fieldOfView, int width, int height, float nearDistance, float farDistance)
    {
        if (width != int(mWidth) || height != int(mHeight))
        {
            // Dropping the old handle first leaves the null buffer that HasRays tests when the new
            // size is zero. A camera that only moves keeps its buffer, and the old rays stay in it
            // until Generate runs.
            mRayBuffer = cl::Buffer();
            if (width > 0 && height > 0)
                mRayBuffer = cl::Buffer(mContext->GetContext(), CL_MEM_READ_WRITE,
                                        size_t(width) * size_t(height) * sizeof(RayRecord));
        }
        mOrigin = eye;
        // eye and target must differ, and up must not be parallel to the view, or a length of 0
        // makes the basis non-finite.
        mForward = Normalise4(target - eye);
        mRight = Normalise4(Cross3(mForward, up));
        // Rebuilt from the other two axes, so it is perpendicular to both even when the caller's
        // up is tilted towards the view.
        mUp = Normalise4(Cross3(mRight, mForward));
        mFieldOfView = fieldOfView;
        mAspect = aspect;
        mWidth = float(width);
        mHeight = float(height);
        mNear = nearDistance;
        mFar = farDistance;
    }

    PrimaryRayArguments RayGenerator::ComputeArguments() const
    {
        PrimaryRayArguments a;
        a.halfDim = {{mWidth * 0.5f, mHeight * 0.5f}};
        a.invHalfDim = {{1.0f / a.halfDim.s[0], 1.0f / a.halfDim.s[1]}};
        a.dim = {{int(mWidth), int(mHeight)}};
        // The field of view is vertical and in degrees. A height of 1080 at 90 degrees gives 540 /
        // tan(45°) = 540, so one unit along right or up is one pixel at that distance.
        const float focal = a.halfDim.s[1] / std::tan(mFieldOfView * 0.5f * 3.1415927f / 180.0f);

        a.origin = mOrigin;
        a.forward = {mForward.x * focal, mForward.y * focal, mForward.z * focal, 0.0f};
        a.right = {mRight.x, mRight.y, mRight.z, 0.0f};
        a.up = {mUp.x, mUp.y, mUp.z, 0.0f};

        const float4 centre = Normalise3(a.forward);
        // The step is taken once, at the image centre, and passed for the whole image; with a
        // focal distance of 540 it is about 1/540 long.
        a.differentialX = Normalise3(a.forward + a.right) - centre;
        a.differentialY = Normalise3(a.forward + a.up) - centre;

        a.nearDistance = mNear;
        a.farDistance = mFar;
        a.aspect = mAspect;
        return a;
    }

    void RayGenerator::Generate()
    {
        if (!HasRays())
            return;
        const PrimaryRayArguments a = ComputeArguments();
        cl::Kernel& kernel = gRayProgram->kernels[kPrimary];
        // The kernel object is shared and keeps its arguments between launches, so each launch
        // sets them all. After the buffer, indices 1 to 12 follow the field order of
        // PrimaryRayArguments.
        kernel.setArg(0, mRayBuffer);
        kernel.setArg(1, a.origin);
        kernel.setArg(2, a.forward);
        kernel.setArg(3, a.right);
        kernel.setArg(4, a.up);
        kernel.setArg(5, a.halfDim);
        kernel.setArg(6, a.invHalfDim);
        kernel.setArg(7, a.nearDistance);
        kernel.setArg(8, a.farDistance);
        kernel.setArg(9, a.aspect);
        kernel.setArg(10, a.dim);
        kernel.setArg(11, a.differentialX);
        kernel.setArg(12, a.differentialY);
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange,
                                                  cl::NDRange(size_t(a.dim.s[0]), size_t(a.dim.s[1])), cl::NullRange);
    }
}
