// clCreateCommandQueue is the OpenCL 1.2 call this library names in its errors;
// the wrapper would use the 2.0 variant with a different name.
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#include "Lumivex/Context/Context.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Context/GLSharing.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        Context* gCurrent = nullptr;
        bool gProcessProgramBuilt = false; // a program built once per process is bound to a context

        cl::Platform FirstPlatform()
        {
            std::vector<cl::Platform> platforms;
            cl::Platform::get(&platforms);
            if (platforms.empty())
                throw cl::Error(CL_INVALID_PLATFORM, "clGetPlatformIDs");
            return platforms.front();
        }

        // Up to the first zero: a driver may report a longer size than its text
        // (Wine's OpenCL filters the extension list but keeps the host's length).
        void PrintDevice(const cl::Device& device)
        {
            ConsoleStream() << "Device:" << device.getInfo<CL_DEVICE_NAME>().c_str() << std::endl;
            ConsoleStream() << "\tDevice version - " << device.getInfo<CL_DEVICE_VERSION>().c_str() << std::endl;
            ConsoleStream() << "\tDriver version - " << device.getInfo<CL_DRIVER_VERSION>().c_str() << std::endl;
            ConsoleStream() << "\tExtensions - " << device.getInfo<CL_DEVICE_EXTENSIONS>().c_str() << std::endl;
        }

        cl::CommandQueue CreateInOrderQueue(const cl::Context& context, const cl::Device& device)
        {
            cl_int status = CL_SUCCESS;
            cl_command_queue queue = clCreateCommandQueue(context(), device(), 0, &status);
            if (status != CL_SUCCESS)
                throw cl::Error(status, "clCreateCommandQueue");
            return cl::CommandQueue(queue); // takes ownership
        }
    }

    Context::Context(cl_device_type deviceType)
    {
        const cl::Platform platform = FirstPlatform();
        const std::vector<cl_context_properties> properties = ContextProperties(platform);
        mContext = cl::Context(deviceType, properties.data());
        mDevices = mContext.getInfo<CL_CONTEXT_DEVICES>();
        for (const cl::Device& device : mDevices)
            PrintDevice(device);
        mQueue = CreateInOrderQueue(mContext, mDevices.front());
    }

    Context* Context::Current() { return gCurrent; }

    void Context::NoteProcessProgram() { gProcessProgramBuilt = true; }

    Context& Context::Require(const char* user)
    {
        if (gCurrent == nullptr)
            throw std::logic_error(std::string(user) + ": no Lumivex context; call Context::Initialize first");
        return *gCurrent;
    }

    void Context::Initialize(cl_device_type deviceType)
    {
        if (gCurrent != nullptr)
            throw std::logic_error("Context::Initialize: a context already exists; call Context::Release first");
        if (gProcessProgramBuilt)
            throw std::logic_error("Context::Initialize: the kernel programs of this process were built for the "
                                   "context released before and cannot serve another; one Initialize/Release "
                                   "cycle per process is supported");
        auto context = std::make_unique<Context>(deviceType);
        gCurrent = context.release();
    }

    void Context::Release()
    {
        // Let launches still in flight (a trace is not waited for) finish before the
        // queue and context go: the driver may otherwise still be compiling or running
        // them while the process tears down. Best effort: a broken queue has nothing
        // left to wait for, and releasing must not fail.
        if (gCurrent != nullptr)
            clFinish(gCurrent->GetQueue()());
        delete gCurrent;
        gCurrent = nullptr;
    }
}
