/*
 * Exercises the life cycle of the one current context: a second initialisation is refused, release
 * can be repeated, and a failed initialisation leaves no context behind. The tests go through the
 * public Lumivex::Context and look at the result through LumivexCore::Context::Current(). Those
 * that release the context first skip if a program has already been built, and on their normal
 * path they finish with a CPU context in place.
 */
#include "LumivexTestEnvironment.h"

#include "Lumivex/Lumivex.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    // Splits at newlines and drops them. A newline at the end adds no empty last line, so the size
    // equals the number of lines printed.
    std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    // Releasing the shared context is only safe before any program was built
    // against it: programs are never rebuilt. Each test runs in its own process
    // under CTest, so this only skips when the whole binary runs at once.
    bool ProgramsBuilt()
    {
        return LumivexCore::RenderTarget::ProgramBuilt() || LumivexCore::Renderer::ProgramBuilt() ||
               LumivexCore::RayGenerator::ProgramBuilt();
    }
}

TEST(Context, SecondInitializeIsRefusedAndKeepsTheContext)
{
    LumivexCore::Context* before = LumivexCore::Context::Current();
    ASSERT_NE(before, nullptr);
    EXPECT_THROW(Lumivex::Context::Initialize(Lumivex::Context::CPU), std::logic_error);
    // The same pointer, not merely some context: a refused call must not replace the one in use.
    EXPECT_EQ(LumivexCore::Context::Current(), before);
}

TEST(Context, ReleaseTwiceThenInitializePrintsFourLinesPerDevice)
{
    if (ProgramsBuilt())
        GTEST_SKIP() << "programs of this process are bound to the current context";
    Lumivex::Context::Release();
    EXPECT_EQ(LumivexCore::Context::Current(), nullptr);
    Lumivex::Context::Release(); // nothing to release: does nothing
    EXPECT_EQ(LumivexCore::Context::Current(), nullptr);
    EXPECT_THROW(Lumivex::RenderTarget(4, 4), std::logic_error) << "objects need a context";

    TestSupport::CapturedStdout console;
    Lumivex::Context::Initialize(Lumivex::Context::CPU);
    const std::vector<std::string> lines = Lines(console.End());

    LumivexCore::Context* context = LumivexCore::Context::Current();
    ASSERT_NE(context, nullptr);
    const std::vector<cl::Device>& devices = context->GetDevices();
    // Stops here on a mismatch, since the loop indexes four lines per device; the second device's
    // lines start at index 4.
    ASSERT_EQ(lines.size(), 4 * devices.size());
    for (size_t d = 0; d < devices.size(); ++d)
    {
        EXPECT_EQ(lines[4 * d], "Device:" + devices[d].getInfo<CL_DEVICE_NAME>());
        EXPECT_EQ(lines[4 * d + 1], "\tDevice version - " + devices[d].getInfo<CL_DEVICE_VERSION>());
        EXPECT_EQ(lines[4 * d + 2], "\tDriver version - " + devices[d].getInfo<CL_DRIVER_VERSION>());
        EXPECT_EQ(lines[4 * d + 3], "\tExtensions - " + devices[d].getInfo<CL_DEVICE_EXTENSIONS>());
    }
    // The extra call operator on each side unwraps the cl::Device, so the raw device handles are
    // compared.
    EXPECT_EQ(context->GetQueue().getInfo<CL_QUEUE_DEVICE>()(), devices.front()());
    EXPECT_EQ(context->GetQueue().getInfo<CL_QUEUE_PROPERTIES>(), 0u) << "in order, no profiling";
}

// PoCL has no GPU devices: a GPU request (any non-zero type) fails in context
// creation and publishes nothing.
TEST(Context, GpuRequestWithoutGpuRaisesAndPublishesNothing)
{
    if (ProgramsBuilt())
        GTEST_SKIP() << "programs of this process are bound to the current context";
    // Without this release, Initialize would be refused with std::logic_error before it tried to
    // create a GPU context.
    Lumivex::Context::Release();
    // 5 is cast to the enum as well, to show that the type is tested for being non-zero and not
    // for equalling 1.
    for (int type : {1, 5})
    {
        try
        {
            Lumivex::Context::Initialize(static_cast<Lumivex::Context::ContextType>(type));
            Lumivex::Context::Release();
            GTEST_SKIP() << "this machine has GPU devices";
        }
        catch (const cl::Error& error)
        {
            EXPECT_STREQ(error.what(), "clCreateContextFromType") << "type " << type;
            // Also what lets the next type be tried without another release.
            EXPECT_EQ(LumivexCore::Context::Current(), nullptr);
        }
    }
    // Puts a CPU context back for tests that run later in the same process.
    TestSupport::CapturedStdout quiet;
    Lumivex::Context::Initialize(Lumivex::Context::CPU);
    quiet.End();
}
