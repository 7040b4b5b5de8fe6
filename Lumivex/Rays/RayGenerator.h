#pragma once

// Primary rays from a pinhole camera: the host derives an orthonormal basis, the
// focal distance in pixel units and the per-pixel ray differentials, and
// "Primary" ("Lumivex/RayBuffer.cl") writes one 64-byte ray per pixel index
// y × width + x. Pixel (x, y) looks through x + 0.5 − width/2 along `right` and
// y + 0.5 − height/2 along `up`: row 0 is the bottom of the view.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Math/Float4.h"
#include "Lumivex/Rays/RayRecord.h"

namespace LumivexCore
{
    // The arguments of "Primary", in kernel argument order.
    struct PrimaryRayArguments
    {
        float4 origin;     // eye, w = 1
        float4 forward;    // unit view direction scaled by the focal distance in pixels
        float4 right;      // w = 0
        float4 up;         // w = 0
        cl_float2 halfDim;
        cl_float2 invHalfDim;
        float nearDistance;
        float farDistance;
        float aspect;
        cl_int2 dim;
        float4 differentialX; // change of the unit direction from one pixel to the next in x
        float4 differentialY; // and in y
    };

    class RayGenerator
    {
    public:
        explicit RayGenerator(Context* context);

        // eye and target are points (w = 1), up a direction (w = 0). Replaces the
        // ray buffer when the size changes; a zero width or height leaves none.
        void SetCamera(const float4& eye, const float4& target, const float4& up, float aspect, float fieldOfView,
                       int width, int height, float nearDistance, float farDistance);
        // Enqueues "Primary" over (width, height); does not wait. Without a ray
        // buffer (zero width or height) nothing is launched.
        void Generate();

        PrimaryRayArguments ComputeArguments() const;

        // True once this process has built the ray program.
        static bool ProgramBuilt();

        bool HasRays() const { return mRayBuffer() != nullptr; }
        cl::Buffer& GetRayBuffer() { return mRayBuffer; }
        int GetWidth() const { return int(mWidth); }
        int GetHeight() const { return int(mHeight); }
        const float4& GetOrigin() const { return mOrigin; }
        const float4& GetForward() const { return mForward; }
        const float4& GetRight() const { return mRight; }
        const float4& GetUp() const { return mUp; }

    private:
        float4 mOrigin = {0, 0, 0, 0};
        float4 mForward = {0, 0, 0, 0};
        float4 mRight = {0, 0, 0, 0};
        float4 mUp = {0, 0, 0, 0};
        float mFieldOfView = 0;
        float mAspect = 0;
        float mWidth = 0;
        float mHeight = 0;
        float mNear = 0;
        float mFar = 0;
        Context* mContext;
        cl::Buffer mRayBuffer;
    };
}
