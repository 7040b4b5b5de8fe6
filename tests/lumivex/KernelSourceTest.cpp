// Where kernel sources come from: the working directory first, then the
// installed share directory, then the copies built into the library.

#include "LumivexTestEnvironment.h"

#include "Lumivex/Context/KernelSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace LumivexCore;

namespace
{
    std::string ReadText(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    const char* const kKernels[] = {"Lumivex/RayBuffer.cl", "Lumivex/Renderer.cl", "Lumivex/Texture.cl"};

    enum class Place
    {
        WorkingDirectory,
        Installed,
        BuiltIn,
        Nowhere
    };

    struct LookupCase
    {
        const char* name;
        bool inWorkingDirectory;  // a file under the relative path
        bool inInstalled;         // a file of the same name in the installed directory
        bool installedDirExists;  // the installed directory exists at all
        const char* relativePath; // the source asked for
        Place expected;
    };

    std::ostream& operator<<(std::ostream& out, const LookupCase& c) { return out << c.name; }

    class KernelSourceLookup : public testing::TestWithParam<LookupCase>
    {
    };
}

TEST_P(KernelSourceLookup, FirstPlaceThatHasTheFileWins)
{
    const LookupCase& c = GetParam();
    // The repository's copy, read before leaving the run-time directory.
    const std::string repositoryText = ReadText(c.relativePath);
    LumivexTest::ScopedWorkingDirectory directory(false);
    const std::filesystem::path installed = directory.Path() / "prefix" / "share" / "Lumivex";
    // The installed directory holds what Lumivex/ holds.
    const std::string fileName = std::string(c.relativePath).substr(std::string("Lumivex/").size());
    if (c.installedDirExists)
        std::filesystem::create_directories(installed);
    if (c.inWorkingDirectory)
        WriteText(c.relativePath, "// working directory\n");
    if (c.inInstalled)
        WriteText(installed / fileName, "// installed\n");

    const KernelSource source = FindKernelSource(c.relativePath, installed);
    switch (c.expected)
    {
    case Place::WorkingDirectory:
        EXPECT_EQ(source.text, "// working directory\n");
        EXPECT_EQ(source.origin, "the working directory");
        break;
    case Place::Installed:
        EXPECT_EQ(source.text, "// installed\n");
        EXPECT_EQ(source.origin, (installed / fileName).string());
        break;
    case Place::BuiltIn:
        ASSERT_FALSE(repositoryText.empty());
        EXPECT_TRUE(source.text == repositoryText) << "the built-in copy is the file, byte for byte";
        EXPECT_EQ(source.origin, "the copy built into the library");
        break;
    case Place::Nowhere:
        EXPECT_EQ(source.text, "");
        EXPECT_EQ(source.origin, "");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, KernelSourceLookup,
    testing::Values(
        LookupCase{"WorkingDirectoryBeforeInstalled", true, true, true, "Lumivex/Renderer.cl", Place::WorkingDirectory},
        LookupCase{"InstalledWhenNotInWorkingDirectory", false, true, true, "Lumivex/Renderer.cl", Place::Installed},
        LookupCase{"BuiltInWhenInstalledDirectoryLacksIt", false, false, true, "Lumivex/Renderer.cl", Place::BuiltIn},
        LookupCase{"BuiltInWithoutInstalledDirectory", false, false, false, "Lumivex/RayBuffer.cl", Place::BuiltIn},
        // Only the library's own sources are built in.
        LookupCase{"UnknownSourceFoundNowhere", false, false, true, "Lumivex/Missing.cl", Place::Nowhere},
        LookupCase{"UnknownSourceInstalled", false, true, true, "Lumivex/Extra.cl", Place::Installed},
        // A part of a source sits below it, as in Lumivex/.
        LookupCase{"PartInstalledBelowItsEntry", false, true, true, "Lumivex/Kernels/Ray.cl", Place::Installed},
        LookupCase{"PartBuiltIn", false, false, true, "Lumivex/Kernels/Packets.cl", Place::BuiltIn}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A directory where the file should be is not a source: the lookup goes on.
TEST(KernelSource, DirectoryInTheWayIsSkipped)
{
    LumivexTest::ScopedWorkingDirectory directory(false);
    std::filesystem::create_directories("Lumivex/Renderer.cl");
    const KernelSource source = FindKernelSource("Lumivex/Renderer.cl", "");
    EXPECT_EQ(source.origin, "the copy built into the library");
    EXPECT_FALSE(source.text.empty());
}

// Every kernel the library loads, and every part they include, has a
// built-in copy, identical to its file.
TEST(KernelSource, EveryKernelIsBuiltIn)
{
    std::vector<std::string> kernels(std::begin(kKernels), std::end(kKernels));
    for (const auto& part : std::filesystem::directory_iterator("Lumivex/Kernels"))
        kernels.push_back("Lumivex/Kernels/" + part.path().filename().string());
    ASSERT_GT(kernels.size(), std::size(kKernels)) << "no parts in Lumivex/Kernels";
    for (const std::string& kernel : kernels)
    {
        const std::string repositoryText = ReadText(kernel);
        LumivexTest::ScopedWorkingDirectory empty(false);
        const KernelSource source = FindKernelSource(kernel, "");
        EXPECT_EQ(source.origin, "the copy built into the library") << kernel;
        EXPECT_FALSE(source.text.empty()) << kernel;
        EXPECT_TRUE(source.text == repositoryText) << kernel;
    }
}
