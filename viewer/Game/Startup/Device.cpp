/*
 * Starts and releases the library's OpenCL context and turns its exceptions into text.
 * InitializeDevice tries the device asked for, and a cl::Error comes back as false with a message
 * from DescribeFailure. Other exception types pass through.
 */
#include "Game/Startup/Device.h"

#include <iostream>

#include "Lumivex/Lumivex.h"

namespace Game
{
    namespace
    {
        bool Initialize(Lumivex::Context::ContextType type, std::string& error)
        {
            try
            {
                Lumivex::Context::Initialize(type);
                return true;
            }
            catch (const cl::Error& failure)
            {
                error = DescribeFailure(failure);
                return false;
            }
        }
    }

    bool InitializeDevice(DeviceChoice choice, std::string& error)
    {
        if (choice == DeviceChoice::Cpu)
            return Initialize(Lumivex::Context::CPU, error);
        try
        {
            // Called directly, not through the helper, because the catch below needs the status
            // code and the helper keeps only the text.
            Lumivex::Context::Initialize(Lumivex::Context::GPU);
            return true;
        }
        catch (const cl::Error& failure)
        {
            // Only Auto with CL_DEVICE_NOT_FOUND goes on to the processor. A GPU that exists but
            // fails is reported.
            if (choice == DeviceChoice::Gpu || failure.err() != CL_DEVICE_NOT_FOUND)
            {
                error = DescribeFailure(failure);
                return false;
            }
        }
        std::cout << "No OpenCL GPU device found; tracing on the processor instead." << std::endl;
        return Initialize(Lumivex::Context::CPU, error);
    }

    void ReleaseDevice() { Lumivex::Context::Release(); }

    std::string DescribeFailure(const cl::Error& failure)
    {
        return std::string(failure.what()) + " failed with status " + std::to_string(failure.err()) + " (" +
               Lumivex::Context::StatusName(failure.err()) + ")";
    }
}
