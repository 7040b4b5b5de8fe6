#pragma once

// The process-wide OpenCL context: one cl::Context, one in-order command queue
// on its first device, and the device list. Every internal object is handed the
// current context at construction and keeps the pointer; all device work of all
// objects goes through the one queue, so later work always sees earlier results.

#include <CL/opencl.hpp>

#include <vector>

namespace LumivexCore
{
    class Context
    {
    public:
        // deviceType is a CL_DEVICE_TYPE_* value. Prints four lines per device.
        explicit Context(cl_device_type deviceType);

        cl::Context& GetContext() { return mContext; }
        cl::CommandQueue& GetQueue() { return mQueue; }
        const std::vector<cl::Device>& GetDevices() const { return mDevices; }

        // The published context; null before Initialize and after Release.
        static Context* Current();
        // Like Current, but throws std::logic_error naming `user` when no context
        // exists, instead of handing a null context to a constructor.
        static Context& Require(const char* user);

        // Builds a context and publishes it only once it is complete. Throws
        // std::logic_error while a context is already published: its programs and
        // objects stay bound to it, so it is never silently replaced; and after
        // a Release once a process-wide program was built, since those programs
        // stay bound to the released context (one cycle per process).
        static void Initialize(cl_device_type deviceType);
        static void Release();
        // Called by the owners of the programs built once per process
        // (KernelProgram.h) when they build one for the current context.
        static void NoteProcessProgram();

    private:
        cl::Context mContext;
        cl::CommandQueue mQueue;
        std::vector<cl::Device> mDevices;
    };
}
