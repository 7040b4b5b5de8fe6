// One Initialize/Release cycle per process: the kernel programs are built
// once, for the first context, so a second Initialize after them is refused
// instead of accepted with programs bound to a released context (the next
// frame then failed with CL_INVALID_CONTEXT). In a process of its own, since
// it leaves no context behind.

#include "Lumivex/Lumivex.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(ContextCycle, SecondInitializeAfterTheProgramsWereBuiltIsRefused)
{
    TestSupport::CapturedStdout quiet;
    Lumivex::Context::Initialize(Lumivex::Context::CPU);
    {
        Lumivex::RenderTarget target(4, 4); // builds the clear program for this context
    }
    Lumivex::Context::Release();
    quiet.End();
    try
    {
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        Lumivex::Context::Release();
        FAIL() << "a second context was accepted after the programs were built for the first";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("one Initialize/Release cycle per process"), std::string::npos)
            << error.what();
    }
}
