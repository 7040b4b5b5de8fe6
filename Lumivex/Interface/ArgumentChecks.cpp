/*
 * Turns bad arguments into exceptions whose text carries the call's name, the offending sizes and
 * the limit they broke. The pixel check builds on the buffer check, while the image check stands
 * apart because a picture can fit a buffer and still be too wide or too tall for an image. Device
 * limits are read from the context's first device on each call.
 */
#include "Lumivex/Interface/ArgumentChecks.h"

#include <stdexcept>

namespace LumivexCore
{
    namespace
    {
        std::string Size(uint64_t width, uint64_t height)
        {
            return std::to_string(width) + " x " + std::to_string(height);
        }
    }

    void RequireObject(const void* object, const char* call, const char* what)
    {
        if (object == nullptr)
            throw std::invalid_argument(std::string(call) + ": " + what + " is null");
    }

    void RequireBuffer(Context& context, const char* call, const std::string& what, uint64_t count,
                       uint64_t elementBytes)
    {
        // Compared by division: count x elementBytes may not fit 64 bits.
        const uint64_t largest = context.GetDevices().front().getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>();
        // The division rounds down, which keeps the test exact for whole elements: with a limit of
        // 1000 bytes and 16-byte elements the quotient is 62, so 62 pass and 63 are refused.
        // elementBytes must not be 0.
        if (count > largest / elementBytes)
            throw std::invalid_argument(std::string(call) + ": " + what + " needs " + std::to_string(count) +
                                        " x " + std::to_string(elementBytes) +
                                        " bytes, more than the device's largest buffer of " +
                                        std::to_string(largest) + " bytes");
    }

    void RequirePixels(Context& context, const char* call, const char* what, uint32_t width, uint32_t height,
                       uint64_t pixelBytes)
    {
        // Tested first, since a product of 0 pixels would pass the buffer check.
        if (width == 0 || height == 0)
            throw std::invalid_argument(std::string(call) + ": " + what + " of " + Size(width, height) +
                                        " pixels has no pixel; width and height must be at least 1");
        // Two 32-bit sides: their product does not wrap in 64 bits.
        RequireBuffer(context, call, std::string(what) + " of " + Size(width, height) + " pixels",
                      uint64_t(width) * height, pixelBytes);
    }

    void RequireImageSize(Context& context, const char* call, uint64_t width, uint64_t height)
    {
        const cl::Device& device = context.GetDevices().front();
        const uint64_t widest = device.getInfo<CL_DEVICE_IMAGE2D_MAX_WIDTH>();
        const uint64_t tallest = device.getInfo<CL_DEVICE_IMAGE2D_MAX_HEIGHT>();
        // Each side has its own limit, so a small area does not excuse one long side.
        if (width > widest || height > tallest)
            throw std::invalid_argument(std::string(call) + ": an atlas of " + Size(width, height) +
                                        " pixels is larger than the device's largest image, " +
                                        Size(widest, tallest));
    }
}
