// The library's console lines and its binary dump under the environment a
// caller sets: LUMIVEX_QUIET silences the lines, LUMIVEX_DUMP_DIR moves the dump.

#include "LumivexTestEnvironment.h"

#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // What a scene, an atlas and a texture print.
    std::string LinesOfSomeWork()
    {
        // The capture opens before the first object is made. Its text is taken before the locals
        // are destroyed, so anything printed by their destructors is not part of the result.
        LumivexCore::Context* context = &LumivexTest::TheContext();
        TestSupport::CapturedStdout console;
        LumivexCore::Scene scene(context, 3);
        LumivexCore::AtlasImage atlas(context, 8, 8);
        LumivexCore::TexturePacker packer(context, 8, 8, 2, &atlas);
        const std::vector<unsigned char> pixels(4 * 4 * 4, 9);
        packer.LoadTexture(4, 4, pixels.data(), 0);
        return console.End();
    }
}

TEST(Console, QuietSilencesTheLibrarysLines)
{
    struct Case
    {
        const char* value; // null: unset
        bool silent;
    } cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"1", true}, {"yes", true}};
    // The cases share one process, so they pass only if the library looks at the variable again
    // after it changes; an answer kept from the first case would fail at "1".
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            setenv("LUMIVEX_QUIET", c.value, 1);
        else
            unsetenv("LUMIVEX_QUIET");
        const std::string printed = LinesOfSomeWork();
        // Silence is compared exactly, while the printed lines are only searched for, which leaves
        // room for other output around them.
        if (c.silent)
            EXPECT_EQ("", printed);
        else
            EXPECT_NE(printed.find("ERROR 0\nPacking 0 0 4 4\n"), std::string::npos) << printed;
    }
    // Later tests in the same process must not inherit the last case's value.
    unsetenv("LUMIVEX_QUIET");
}

TEST(Console, TheProgramBinaryGoesToTheDumpDirectory)
{
    if (LumivexCore::Renderer::ProgramBuilt())
        GTEST_SKIP() << "the trace program was built earlier in this process";
    LumivexTest::ScopedWorkingDirectory directory(true);
    // The dump path is relative, so the directory is made inside the scoped working directory,
    // before the renderer is constructed and writes there.
    std::filesystem::create_directory("dumps");
    setenv("LUMIVEX_DUMP_DIR", "dumps", 1);
    TestSupport::CapturedStdout quiet;
    LumivexCore::Renderer renderer(&LumivexTest::TheContext());
    quiet.End();
    unsetenv("LUMIVEX_DUMP_DIR");
    EXPECT_TRUE(std::filesystem::exists("dumps/renderer.cl_asm"));
    EXPECT_FALSE(std::filesystem::exists("renderer.cl_asm")) << "nothing in the working directory";
}
