// Kernel sources split into parts: the loader inlines each included part in
// place, between #line markers, so that the program is one string and a
// compiler message still names the part and its own line.

#include "LumivexTestEnvironment.h"

#include "Lumivex/Context/KernelParts.h"
#include "Lumivex/Context/KernelProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace LumivexCore;

namespace
{
    struct InlineCase
    {
        const char* name;
        std::map<std::string, std::string> parts; // by path relative to the working directory
        std::string entry;                        // the text of "Lumivex/Main.cl"
        std::string expected;
    };

    std::ostream& operator<<(std::ostream& out, const InlineCase& c) { return out << c.name; }

    class KernelPartsInlining : public testing::TestWithParam<InlineCase>
    {
    };
}

TEST_P(KernelPartsInlining, ReplacesIncludesByTheirParts)
{
    const InlineCase& c = GetParam();
    const std::string text = InlineKernelParts(c.entry, "Lumivex/Main.cl", [&](const std::string& path, std::string& out) {
        const auto found = c.parts.find(path);
        if (found == c.parts.end())
            return false;
        out = found->second;
        return true;
    });
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, KernelPartsInlining,
    testing::Values(
        InlineCase{"WithoutParts", {}, "int a;\nint b;", "#line 1 \"Lumivex/Main.cl\"\nint a;\nint b;\n"},
        InlineCase{"PartBetweenLineMarkers",
                   {{"Lumivex/Kernels/A.cl", "int a;\n"}},
                   "// one\n#include \"Kernels/A.cl\"\nint main;\n",
                   "#line 1 \"Lumivex/Main.cl\"\n// one\n#line 1 \"Lumivex/Kernels/A.cl\"\nint a;\n"
                   "#line 3 \"Lumivex/Main.cl\"\nint main;\n"},
        // Found beside the part that includes it; included twice, inlined twice.
        InlineCase{"NestedAndRepeatedParts",
                   {{"Lumivex/Kernels/A.cl", "#include \"B.cl\"\n#include \"B.cl\"\n"},
                    {"Lumivex/Kernels/B.cl", "int b;\n"}},
                   "  #  include   \"Kernels/A.cl\"  \n",
                   "#line 1 \"Lumivex/Main.cl\"\n#line 1 \"Lumivex/Kernels/A.cl\"\n"
                   "#line 1 \"Lumivex/Kernels/B.cl\"\nint b;\n#line 2 \"Lumivex/Kernels/A.cl\"\n"
                   "#line 1 \"Lumivex/Kernels/B.cl\"\nint b;\n#line 3 \"Lumivex/Kernels/A.cl\"\n"
                   "#line 2 \"Lumivex/Main.cl\"\n"},
        // The build then fails naming the include.
        InlineCase{"MissingPartKeepsItsInclude", {}, "#include \"Kernels/None.cl\"\n",
                   "#line 1 \"Lumivex/Main.cl\"\n#include \"Kernels/None.cl\"\n"},
        InlineCase{"OnlyQuotedIncludesAreParts", {}, "#include <none.h>\n",
                   "#line 1 \"Lumivex/Main.cl\"\n#include <none.h>\n"}),
    [](const testing::TestParamInfo<InlineCase>& info) { return std::string(info.param.name); });

// A part that includes itself ends in an #error, not in an endless inlining.
TEST(KernelParts, EndlessNestingBecomesAnError)
{
    const std::string text = InlineKernelParts("#include \"Self.cl\"\n", "Lumivex/Self.cl",
                                               [](const std::string&, std::string& out) {
                                                   out = "#include \"Self.cl\"\n";
                                                   return true;
                                               });
    EXPECT_NE(text.find("#error \"kernel parts nest deeper than 16 levels at Lumivex/Self.cl\""), std::string::npos);
}

// An error in a part is reported at the part's own line.
TEST(KernelParts, CompileErrorNamesThePartAndItsLine)
{
    LumivexTest::ScopedWorkingDirectory directory(false);
    std::filesystem::create_directories("Lumivex/Kernels");
    std::ofstream("Lumivex/Probe.cl") << "// a probe\n#include \"Kernels/Broken.cl\"\n__kernel void Probe() {}\n";
    std::ofstream("Lumivex/Kernels/Broken.cl") << "// fine\n// fine\nint Broken() { return undefined_name; }\n";
    testing::internal::CaptureStderr();
    EXPECT_THROW(LoadProgram(LumivexTest::TheContext(), "Lumivex/Probe.cl", {"Probe"}), cl::Error);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Lumivex/Kernels/Broken.cl:3:"), std::string::npos) << log;
}
