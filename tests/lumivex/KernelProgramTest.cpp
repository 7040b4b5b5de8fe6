// Programs are built once per process by the first object that needs them.
// These tests observe the first build, so each needs a process of its own (as
// CTest runs them); run together in one process they skip.

#include "LumivexTestEnvironment.h"

#include "Lumivex/Context/KernelProgram.h"
#include "Lumivex/Context/KernelSourcePrelude.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace LumivexCore;

namespace
{
    std::vector<unsigned char> ReadFile(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
}

TEST(KernelProgram, SecondRenderTargetReusesTheClearProgram)
{
    if (RenderTarget::ProgramBuilt())
        GTEST_SKIP() << "the clear program was built earlier in this process";
    TestSupport::CapturedStdout console;
    RenderTarget first(&LumivexTest::TheContext(), 4, 4);
    const std::string firstOutput = console.End();
    TestSupport::CapturedStdout secondConsole;
    RenderTarget second(&LumivexTest::TheContext(), 4, 4);
    EXPECT_EQ(secondConsole.End(), "") << "no second build, no second log";
    ASSERT_FALSE(firstOutput.empty());
    EXPECT_EQ(firstOutput.back(), '\n') << "the build log ends with a newline";
}

// The dump holds exactly the program binary and is written by the first
// renderer only.
TEST(KernelProgram, RendererWritesTheProgramBinaryOnce)
{
    if (Renderer::ProgramBuilt())
        GTEST_SKIP() << "the trace program was built earlier in this process";
    LumivexTest::ScopedWorkingDirectory directory(true);
    TestSupport::CapturedStdout quiet;
    Renderer first(&LumivexTest::TheContext());
    quiet.End();

    const std::vector<unsigned char> dumped = ReadFile("renderer.cl_asm");
    // Rebuilding the same source gives the program whose binary was dumped.
    TestSupport::CapturedStdout rebuildQuiet;
    KernelProgram again = LoadProgram(LumivexTest::TheContext(), "Lumivex/Renderer.cl", {});
    rebuildQuiet.End();
    const std::vector<std::vector<unsigned char>> binaries = again.program.getInfo<CL_PROGRAM_BINARIES>();
    ASSERT_FALSE(binaries.empty());
    EXPECT_EQ(dumped.size(), binaries.front().size());
    EXPECT_TRUE(dumped == binaries.front());

    std::filesystem::remove("renderer.cl_asm");
    Renderer second(&LumivexTest::TheContext());
    EXPECT_FALSE(std::filesystem::exists("renderer.cl_asm"));
}

// A source that does not build raises cl::Error and publishes nothing, so a
// later constructor, run where the source is sound, builds the program. The
// console names the source each build read.
TEST(KernelProgram, FailedBuildRaisesAndALaterConstructorRetries)
{
    if (RayGenerator::ProgramBuilt())
        GTEST_SKIP() << "the ray program was built earlier in this process";
    {
        LumivexTest::ScopedWorkingDirectory broken(false);
        std::filesystem::create_directory("Lumivex");
        std::ofstream("Lumivex/RayBuffer.cl") << "__kernel void Primary() { undefined_name; }\n";
        testing::internal::CaptureStderr();
        EXPECT_THROW(RayGenerator rays(&LumivexTest::TheContext()), cl::Error);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "building \"Lumivex/RayBuffer.cl\" (from the working directory) failed"),
                  std::string::npos);
        EXPECT_FALSE(RayGenerator::ProgramBuilt());
    }
    TestSupport::CapturedStdout console;
    RayGenerator rays(&LumivexTest::TheContext());
    const std::string output = console.End();
    EXPECT_TRUE(RayGenerator::ProgramBuilt());
    EXPECT_NE(output.find("Lumivex: kernel source \"Lumivex/RayBuffer.cl\" from the working directory\n"),
              std::string::npos)
        << output;
}

// Run from a directory without Lumivex/, the library still has its kernels.
// The tests link the library statically, so no installed directory lies next
// to it and the built-in copy serves.
TEST(KernelProgram, RendererBuildsOutsideARunTimeDirectory)
{
    if (Renderer::ProgramBuilt())
        GTEST_SKIP() << "the trace program was built earlier in this process";
    LumivexTest::ScopedWorkingDirectory empty(false);
    TestSupport::CapturedStdout console;
    Renderer renderer(&LumivexTest::TheContext());
    const std::string output = console.End();
    EXPECT_TRUE(Renderer::ProgramBuilt());
    EXPECT_NE(output.find("Lumivex: kernel source \"Lumivex/Renderer.cl\" from the copy built into the library\n"),
              std::string::npos)
        << output;
    EXPECT_TRUE(std::filesystem::exists("renderer.cl_asm")) << "the dump still goes to the working directory";
}

// Writing the dump is a by-product: where it cannot be written, nothing fails.
TEST(KernelProgram, UnwritableDumpIsSkipped)
{
    TestSupport::CapturedStdout quiet;
    KernelProgram program = LoadProgram(LumivexTest::TheContext(), "Lumivex/Texture.cl", {"ClearColor"});
    quiet.End();
    LumivexTest::ScopedWorkingDirectory empty(false);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(DumpProgramBinary(program.program, "no-such-directory/renderer.cl_asm"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("no-such-directory"));
}

TEST(KernelProgram, BuildFailureRaisesClBuildProgram)
{
    LumivexTest::ScopedWorkingDirectory directory(false);
    std::filesystem::create_directory("Lumivex");
    std::ofstream("Lumivex/Broken.cl") << "__kernel void Broken(__global float* x) { x[0] = undefined_name; }\n";
    TestSupport::CapturedStdout console;
    try
    {
        LoadProgram(LumivexTest::TheContext(), "Lumivex/Broken.cl", {"Broken"});
        ADD_FAILURE() << "a broken program was built";
    }
    catch (const cl::Error& error)
    {
        EXPECT_STREQ(error.what(), "clBuildProgram");
    }
    EXPECT_EQ(console.End(), "") << "the log of a failed build goes to stderr only";
}

// The portable any() path is chosen by a prelude, never by other build options:
// nothing in front of the sources for PoCL, the define and a line reset when
// asked for (as for the Oclgrind simulator).
TEST(KernelProgram, PreludeChoosesThePortableAnyOnlyWhenAsked)
{
    const cl::Device& device = LumivexTest::TheContext().GetDevices().front();
    unsetenv("LUMIVEX_PORTABLE_ANY");
    EXPECT_EQ(KernelSourcePrelude(device), "");
    setenv("LUMIVEX_PORTABLE_ANY", "0", 1);
    EXPECT_EQ(KernelSourcePrelude(device), "");
    setenv("LUMIVEX_PORTABLE_ANY", "1", 1);
    EXPECT_EQ(KernelSourcePrelude(device), "#define LUMIVEX_PORTABLE_ANY 1\n#line 1\n");
    unsetenv("LUMIVEX_PORTABLE_ANY");
}

// The kernels' shape follows the device's type (PoCL's processor: the CPU
// shape) unless LUMIVEX_KERNEL_SHAPE names one; the GPU shape's define goes
// into the same prelude, beside the portable any(); any other name is refused
// with the variable's name in the message.
TEST(KernelProgram, KernelShapeFollowsTheDeviceUnlessTheEnvironmentNamesOne)
{
    const cl::Device& device = LumivexTest::TheContext().GetDevices().front();
    struct Case
    {
        const char* shape; // the variable's value; null: unset
        const char* portableAny;
        KernelShape expected;
        const char* prelude;
    };
    const Case cases[] = {
        {nullptr, nullptr, KernelShape::Cpu, ""},
        {"", nullptr, KernelShape::Cpu, ""},
        {"cpu", nullptr, KernelShape::Cpu, ""},
        {"gpu", nullptr, KernelShape::Gpu, "#define LUMIVEX_GPU_SHAPE 1\n#line 1\n"},
        {"gpu", "1", KernelShape::Gpu, "#define LUMIVEX_PORTABLE_ANY 1\n#define LUMIVEX_GPU_SHAPE 1\n#line 1\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape == nullptr ? "unset" : std::string("\"") + c.shape + "\"");
        if (c.shape == nullptr)
            unsetenv("LUMIVEX_KERNEL_SHAPE");
        else
            setenv("LUMIVEX_KERNEL_SHAPE", c.shape, 1);
        if (c.portableAny == nullptr)
            unsetenv("LUMIVEX_PORTABLE_ANY");
        else
            setenv("LUMIVEX_PORTABLE_ANY", c.portableAny, 1);
        EXPECT_EQ(KernelShapeFor(device), c.expected);
        EXPECT_EQ(KernelSourcePrelude(device), c.prelude);
    }
    unsetenv("LUMIVEX_PORTABLE_ANY");
    setenv("LUMIVEX_KERNEL_SHAPE", "GPU", 1);
    try
    {
        KernelShapeFor(device);
        ADD_FAILURE() << "an unknown shape was taken";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_NE(std::string(error.what()).find("LUMIVEX_KERNEL_SHAPE"), std::string::npos) << error.what();
    }
    unsetenv("LUMIVEX_KERNEL_SHAPE");
}
