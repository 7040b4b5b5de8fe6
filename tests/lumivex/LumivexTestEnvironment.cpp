/*
 * Gives the tests one OpenCL context on a CPU device and temporary working directories. The
 * context is created before the first test and released after the last, so TheContext may be
 * called only in between. The working directory belongs to the whole process, so nested scopes
 * must end in reverse order.
 */
#include "LumivexTestEnvironment.h"
#include "../support/CapturedStdout.h"

#include <unistd.h>

namespace LumivexTest
{
    namespace
    {
        class ContextEnvironment : public testing::Environment
        {
        public:
            void SetUp() override
            {
                TestSupport::CapturedStdout quiet;
                LumivexCore::Context::Initialize(CL_DEVICE_TYPE_CPU);
                quiet.End();
            }
            void TearDown() override { LumivexCore::Context::Release(); }
        };

        // Registration happens during static initialization, ahead of the test run. GoogleTest
        // owns the object and deletes it.
        const auto* gEnvironment = testing::AddGlobalTestEnvironment(new ContextEnvironment);
    }

    LumivexCore::Context& TheContext() { return *LumivexCore::Context::Current(); }

    ScopedWorkingDirectory::ScopedWorkingDirectory(bool runtime) : mPrevious(std::filesystem::current_path())
    {
        // mkdtemp replaces the X's in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "lumivex-test-XXXXXX").string();
        mPath = mkdtemp(pattern.data());
        if (runtime)
        {
            std::filesystem::create_directory(mPath / "Lumivex");
            for (const char* kernel : {"RayBuffer.cl", "Renderer.cl", "Texture.cl", "Kernels"})
                std::filesystem::create_symlink(std::filesystem::absolute(mPrevious / "Lumivex" / kernel),
                                                mPath / "Lumivex" / kernel);
        }
        std::filesystem::current_path(mPath);
    }

    ScopedWorkingDirectory::~ScopedWorkingDirectory()
    {
        // Leave the directory before deleting it. remove_all deletes the symlinks themselves, not
        // the kernels they point to, and the error_code overload reports failures without throwing
        // from the destructor.
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
}
