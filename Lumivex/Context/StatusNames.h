#pragma once

// Names of OpenCL status codes, so a message says CL_DEVICE_NOT_FOUND and not
// only -1.

#include <CL/opencl.hpp>

namespace LumivexCore
{
    // "CL_SUCCESS" for 0, the code's name for every status OpenCL 3.0 and the
    // GL-sharing and ICD extensions define, "unknown OpenCL status" otherwise.
    const char* StatusName(cl_int status);
}
