#pragma once

// Checks of the exported functions' arguments. Each throws std::invalid_argument
// with a sentence that names the call, before anything changes and before any
// OpenCL object is created or written, so a caller's mistake reads as one and
// not as a bare OpenCL status or a crash.

#include "Lumivex/Context/Context.h"

#include <cstdint>
#include <string>

namespace LumivexCore
{
    // `what` (e.g. "the aggregate") must not be null.
    void RequireObject(const void* object, const char* call, const char* what);

    // A device buffer of `count` elements of elementBytes bytes each for `what`
    // must fit the context's device's largest allocation.
    void RequireBuffer(Context& context, const char* call, const std::string& what, uint64_t count,
                       uint64_t elementBytes);

    // A picture of width x height pixels of pixelBytes bytes each ("a render
    // target", "an atlas") needs at least one pixel and must fit one buffer.
    void RequirePixels(Context& context, const char* call, const char* what, uint32_t width, uint32_t height,
                       uint64_t pixelBytes);

    // An atlas image must also fit the device's largest 2-D image.
    void RequireImageSize(Context& context, const char* call, uint64_t width, uint64_t height);
}
