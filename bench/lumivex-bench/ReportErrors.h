#pragma once

// What the benchmark programs do around their work: a failure ends the run
// with its reason on standard error (an OpenCL one with its status's name)
// and exit status 1.

#include "Lumivex/Lumivex.h"

#include <CL/opencl.hpp>

#include <cstdio>
#include <exception>

namespace LumivexBench
{
    template <class Body>
    int RunReportingErrors(const char* program, Body body)
    {
        try
        {
            return body();
        }
        catch (const cl::Error& error)
        {
            std::fprintf(stderr, "%s: OpenCL error %d (%s) in %s\n", program, error.err(),
                         Lumivex::Context::StatusName(error.err()), error.what());
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "%s: %s\n", program, error.what());
        }
        return 1;
    }
}
