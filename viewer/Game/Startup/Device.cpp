#include "Game/Startup/Device.h"

#include <iostream>

#include <CL/opencl.hpp>

#include "Lumivex/Lumivex.h"

namespace Game
{
    namespace
    {
        std::string Describe(const cl::Error& failure)
        {
            return std::string(failure.what()) + " failed with status " + std::to_string(failure.err()) + " (" +
                   Lumivex::Context::StatusName(failure.err()) + ")";
        }

        bool Initialize(Lumivex::Context::ContextType type, std::string& error)
        {
            try
            {
                Lumivex::Context::Initialize(type);
                return true;
            }
            catch (const cl::Error& failure)
            {
                error = Describe(failure);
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
            Lumivex::Context::Initialize(Lumivex::Context::GPU);
            return true;
        }
        catch (const cl::Error& failure)
        {
            if (choice == DeviceChoice::Gpu || failure.err() != CL_DEVICE_NOT_FOUND)
            {
                error = Describe(failure);
                return false;
            }
        }
        std::cout << "No OpenCL GPU device found; tracing on the processor instead." << std::endl;
        return Initialize(Lumivex::Context::CPU, error);
    }
}
