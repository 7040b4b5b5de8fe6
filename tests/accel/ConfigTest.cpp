/*
 * Feeds small configuration texts to Config through temporary files and compares both the values
 * it hands out and the lines it prints while loading. Tables drive most of it: one for the plain
 * getters, which signal a missing key by a special value, and one for the range-checked getters,
 * which throw with an exact message. The remaining tests cover unreadable and oversized files, the
 * shipped files, and the built-in copies used when a shipped name is absent. Several tests use
 * relative file names, so they depend on the process's working directory, which the last one
 * changes and restores.
 */
#include "Lumivex/Config/Config.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{
    using LumivexCore::Config;

    // Printed once per complaint and compared in full, so tests build the expected output by
    // repeating this line.
    const char* const kErrorLine = "Error: Invalid file format for config\n";

    // Creates a file of its own under /tmp and returns the path; the caller removes it.
    std::string WriteTempFile(const std::string& text)
    {
        // A writable array, because mkstemp replaces the X characters in place. It also creates
        // and opens the file, so the descriptor is closed before the text is written by name.
        char path[] = "/tmp/lumivex_config_XXXXXX";
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        close(fd);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone reads it.
        std::ofstream(path) << text;
        return path;
    }

    // Keeps the loaded configuration together with what loading printed, so a test can check both
    // after the file is gone.
    struct Loaded
    {
        std::unique_ptr<Config> config;
        std::string output;
    };

    // The capture covers the loading alone. The file is deleted before the return, so the getters
    // a test calls later must answer from what was kept in memory.
    Loaded Load(const std::string& text)
    {
        std::string path = WriteTempFile(text);
        TestSupport::CapturedStdout console;
        Loaded loaded{std::make_unique<Config>(path), ""};
        loaded.output = console.End();
        std::remove(path.c_str());
        return loaded;
    }

    // Copies the bits instead of converting the number: 1 gives the smallest subnormal, about
    // 1.4e-45, not 1.0. memcpy is the way to do this without breaking the aliasing rules.
    float FloatWithBits(int32_t bits)
    {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // One file, one key, what it must hold and what the loader must print.
    enum class Getter { Int, Float, String };
    // The getter decides which one of the three value fields is compared; the other two are
    // fillers.
    struct Example
    {
        const char* name;
        const char* file;
        const char* key;
        Getter getter;
        // INT32_MIN stands for a key that is missing or not numeric, as GetInt has no other way to
        // say so.
        int32_t intValue;
        float floatValue;
        const char* stringValue;
        // How many times the loader must complain; 0 demands silence.
        int errorLines;
    };

    // SplitMode comes after the inner section has closed, so reading it as BVH.SplitMode shows
    // that a closing brace takes off just the last part of the prefix.
    const char* const kNestedFile = "BVH\n{\nMaxPrimsInNode = 4\nSAH\n{\nBucketCount = 12\n}\nSplitMode = \"SAH\"\n}\n";

    // Several rows pin down surprising results on purpose. Text that is no number is kept as a
    // string without its first and last character: HLBVH becomes LBV, 1.2.3 becomes .2. and -1
    // becomes empty, each with one complaint. The getters do not convert between number types
    // either: 1.0 read as an integer gives its bits, 0x3F800000.
    const Example kExamples[] = {
        {"NestedInteger", kNestedFile, "BVH.MaxPrimsInNode", Getter::Int, 4, 0, nullptr, 0},
        {"DoublyNestedInteger", kNestedFile, "BVH.SAH.BucketCount", Getter::Int, 12, 0, nullptr, 0},
        {"SectionClosedBeforeKey", kNestedFile, "BVH.SplitMode", Getter::String, 0, 0, "SAH", 0},
        {"FlatDottedKey", "BVH.SAH.BucketCount = 12\n", "BVH.SAH.BucketCount", Getter::Int, 12, 0, nullptr, 0},
        {"PointFloat", "K = 0.5\n", "K", Getter::Float, 0, 0.5f, nullptr, 0},
        {"SuffixFloat", "K = 0.5f\n", "K", Getter::Float, 0, 0.5f, nullptr, 0},
        {"LeadingPointFloat", "K = .5\n", "K", Getter::Float, 0, 0.5f, nullptr, 0},
        {"TrailingPointFloat", "K = 5.\n", "K", Getter::Float, 0, 5.0f, nullptr, 0},
        {"IntegerSuffixFloat", "K = 12f\n", "K", Getter::Float, 0, 12.0f, nullptr, 0},
        {"IntegerReadAsFloatBits", "K = 1\n", "K", Getter::Float, 0, FloatWithBits(1), nullptr, 0},
        {"FloatReadAsIntBits", "K = 1.0\n", "K", Getter::Int, 0x3F800000, 0, nullptr, 0},
        {"SingleQuotes", "K = 'HLBVH'\n", "K", Getter::String, 0, 0, "HLBVH", 0},
        {"UnquotedStringLosesEnds", "K = HLBVH\n", "K", Getter::String, 0, 0, "LBV", 1},
        {"NegativeIsNoNumber", "K = -1\n", "K", Getter::String, 0, 0, "", 1},
        {"ExponentIsNoNumber", "K = 1e3\n", "K", Getter::String, 0, 0, "e", 1},
        {"TwoPointsIsNoNumber", "K = 1.2.3\n", "K", Getter::String, 0, 0, ".2.", 1},
        {"DuplicateKeepsFirst", "BVH\n{\nMaxPrimsInNode = 4\nMaxPrimsInNode = 8\n}\n", "BVH.MaxPrimsInNode",
         Getter::Int, 4, 0, nullptr, 1},
        {"BraceOnNameLineIgnoresName", "BVH {\nMaxPrimsInNode = 4\n}\n", "MaxPrimsInNode", Getter::Int, 4, 0, nullptr,
         1},
        {"BraceOnNameLineGivesNoPrefix", "BVH {\nMaxPrimsInNode = 4\n}\n", "BVH.MaxPrimsInNode", Getter::Int,
         INT32_MIN, 0, nullptr, 1},
        {"IndentedCommentIsNoKey", "  // comment = 3\n", "// comment", Getter::Int, INT32_MIN, 0, nullptr, 0},
        {"CarriageReturnTrimmed", "K = 7\r\n", "K", Getter::Int, 7, 0, nullptr, 0},
        {"KeysAreCaseSensitive", "Key = 7\n", "key", Getter::Int, INT32_MIN, 0, nullptr, 0},
        {"MissingFloatKey", "K = 7\n", "Other", Getter::Float, 0, FLT_MIN, nullptr, 0},
        {"MissingStringKey", "K = 7\n", "Other", Getter::String, 0, 0, "Undefined", 0},
        {"EmptyValueIsIntegerZero", "K =\n", "K", Getter::Int, 0, 0, nullptr, 0},
        {"HugeIntegerClamped", "K = 99999999999\n", "K", Getter::Int, INT32_MAX, 0, nullptr, 0},
        {"NumberReadAsStringIsUndefined", "K = 7\n", "K", Getter::String, 0, 0, "Undefined", 0},
        {"StringReadAsIntIsMissing", "K = \"7\"\n", "K", Getter::Int, INT32_MIN, 0, nullptr, 0},
        // Rows as the shipped files write them: indented keys and comments inside sections.
        {"IndentedKey", "BVH\n{\n    MaxPrimsInNode = 4\n}\n", "BVH.MaxPrimsInNode", Getter::Int, 4, 0, nullptr, 0},
        {"TabIndentedKey", "BVH\n{\n\tSplitMode = \"SAH\"\n}\n", "BVH.SplitMode", Getter::String, 0, 0, "SAH", 0},
        {"NoSpacesAroundEquals", "K=4\n", "K", Getter::Int, 4, 0, nullptr, 0},
        // Editors that write a UTF-8 byte order mark: it is no part of the first line.
        {"ByteOrderMarkSkipped", "\xEF\xBB\xBF" "BVH\n{\nMaxPrimsInNode = 4\n}\n", "BVH.MaxPrimsInNode", Getter::Int, 4,
         0, nullptr, 0},
        {"IndentedCommentInSection", "KDTree\n{\n    // a cost = 1 : 20\n    EmptyBonus = 0.5\n}\n",
         "KDTree.EmptyBonus", Getter::Float, 0, 0.5f, nullptr, 0},
        // There are no comments after a value: one there spoils the value.
        {"TrailingCommentSpoilsTheValue", "K = 4 // four\n", "K", Getter::Int, INT32_MIN, 0, nullptr, 1},
    };

    class ConfigExample : public testing::TestWithParam<Example>
    {
    };

    TEST_P(ConfigExample, StoresValueAndReportsErrors)
    {
        const Example& example = GetParam();
        Loaded loaded = Load(example.file);
        switch (example.getter)
        {
        case Getter::Int: EXPECT_EQ(loaded.config->GetInt(example.key), example.intValue); break;
        case Getter::Float:
        {
            // Compare bit patterns: subnormal and FLT_MIN values are part of the contract.
            float got = loaded.config->GetFloat(example.key);
            // Comparing as integers prints no less and tells apart values that a float comparison
            // could merge, such as zeros of different sign.
            int32_t gotBits, wantBits;
            std::memcpy(&gotBits, &got, 4);
            std::memcpy(&wantBits, &example.floatValue, 4);
            EXPECT_EQ(gotBits, wantBits) << got << " vs " << example.floatValue;
            break;
        }
        case Getter::String: EXPECT_EQ(loaded.config->GetString(example.key), example.stringValue); break;
        }
        std::string expectedOutput;
        // The comparison below is for the entire output, so one complaint too many fails like one
        // too few.
        for (int i = 0; i < example.errorLines; ++i)
            expectedOutput += kErrorLine;
        EXPECT_EQ(loaded.output, expectedOutput);
    }

    INSTANTIATE_TEST_SUITE_P(Examples, ConfigExample, testing::ValuesIn(kExamples),
                             [](const testing::TestParamInfo<Example>& info) { return info.param.name; });

    // Construction neither throws nor prints for an absent file. The failure shows only in the
    // getters, each with its own value for a missing key; FLT_MIN is the smallest positive normal
    // float, not the most negative one.
    TEST(Config, MissingFileIsEmptyAndSilent)
    {
        TestSupport::CapturedStdout console;
        Config config("/nonexistent/lumivex.conf");
        EXPECT_EQ(console.End(), "");
        EXPECT_EQ(config.GetString("BVH.SplitMode"), "Undefined");
        EXPECT_EQ(config.GetInt("BVH.MaxPrimsInNode"), INT32_MIN);
        EXPECT_EQ(config.GetFloat("KDTree.SAH.EmptyBonus"), FLT_MIN);
    }

    TEST(Config, UnbalancedCloseIsReportedAndLoadingGoesOn)
    {
        // The first brace closes nothing, the second ends A, and the third is surplus again: two
        // complaints. Neither surplus brace may disturb the prefix, so K is still found under A
        // and L under no section.
        Loaded loaded = Load("}\nA\n{\nK = 1\n}\n}\nL = 2\n");
        EXPECT_EQ(loaded.output, std::string(kErrorLine) + kErrorLine);
        EXPECT_EQ(loaded.config->GetInt("A.K"), 1);
        EXPECT_EQ(loaded.config->GetInt("L"), 2);
    }

    TEST(Config, VectorValue)
    {
        // Vectors have no getter; a vector key reads as missing through the typed getters.
        Loaded loaded = Load("Color = (1, 2, 3, 4)\n");
        EXPECT_EQ(loaded.output, "");
        EXPECT_EQ(loaded.config->GetInt("Color"), INT32_MIN);
        EXPECT_EQ(loaded.config->GetString("Color"), "Undefined");
    }

    // The builders' checked reads: a value is taken only when it has the asked
    // type and lies within the bounds; otherwise the message names the file,
    // the key, the bounds and the value as written (not as stored).
    struct CheckedRead
    {
        // Used as the test name's suffix, so it must be unique and free of spaces and punctuation.
        const char* name;
        const char* file;
        Getter getter;         // Int or Float
        // A double holds every 32-bit integer and every float exactly, so one pair of bounds
        // serves both getters.
        double lowest, highest;
        double value;          // when accepted
        const char* refusal;   // the message after the file's name; null when accepted
    };

    // The rows at the bounds show that both ends are included. The refusal quotes the text as
    // written, which matters for IntegerPast32Bits, where the stored number has already been
    // clamped.
    const CheckedRead kCheckedReads[] = {
        {"IntegerInside", "K = 4\n", Getter::Int, 1, 255, 4, nullptr},
        {"IntegerAtLowerBound", "K = 0\n", Getter::Int, 0, 1000, 0, nullptr},
        {"IntegerAtUpperBound", "K = 255\n", Getter::Int, 1, 255, 255, nullptr},
        {"IntegerAboveBound", "K = 256\n", Getter::Int, 1, 255, 0, "K must be an integer from 1 to 255 (read 256)"},
        {"IntegerBelowBound", "K = 0\n", Getter::Int, 1, 255, 0, "K must be an integer from 1 to 255 (read 0)"},
        // GetInt would return the float's bits, 1083179008.
        {"FloatForInteger", "K = 4.5\n", Getter::Int, 1, 255, 0, "K must be an integer from 1 to 255 (read 4.5)"},
        {"NegativeInteger", "K = -5\n", Getter::Int, 1, 255, 0, "K must be an integer from 1 to 255 (read -5)"},
        {"ExponentInteger", "K = 1e9\n", Getter::Int, 1, 255, 0, "K must be an integer from 1 to 255 (read 1e9)"},
        // Stored clamped to INT32_MAX; the message shows what was written.
        {"IntegerPast32Bits", "K = 100000000000000000000\n", Getter::Int, 1, 255, 0,
         "K must be an integer from 1 to 255 (read 100000000000000000000)"},
        {"QuotedInteger", "K = \"4\"\n", Getter::Int, 1, 255, 0, "K must be an integer from 1 to 255 (read \"4\")"},
        {"MissingInteger", "L = 4\n", Getter::Int, 1, 255, 0, "K must be an integer from 1 to 255 (missing)"},
        {"FloatInside", "K = 0.5\n", Getter::Float, 0, 1, 0.5, nullptr},
        {"FloatWithSuffix", "K = 0.5f\n", Getter::Float, 0, 1, 0.5, nullptr},
        {"FloatAtUpperBound", "K = 1.0\n", Getter::Float, 0, 1, 1, nullptr},
        // GetFloat would return the integer's bits, a subnormal.
        {"IntegerForFloat", "K = 1\n", Getter::Float, 0, 1, 0,
         "K must be a number written with a point from 0.0 to 1.0 (read 1)"},
        {"FloatAboveBound", "K = 1.5\n", Getter::Float, 0, 1, 0,
         "K must be a number written with a point from 0.0 to 1.0 (read 1.5)"},
    };

    class ConfigCheckedRead : public testing::TestWithParam<CheckedRead>
    {
    };

    TEST_P(ConfigCheckedRead, TakesOnlyTheAskedTypeWithinBounds)
    {
        const CheckedRead& row = GetParam();
        // The path is kept here instead of going through Load, because the expected message has to
        // name it.
        const std::string path = WriteTempFile(row.file);
        // Rows such as -5 make the loader print a format complaint. That is not under test here,
        // so it is captured and dropped.
        TestSupport::CapturedStdout quiet;
        Config config(path);
        quiet.End();
        // The file goes before the checked read, so the message must quote text kept from loading.
        std::remove(path.c_str());
        try
        {
            const double value =
                row.getter == Getter::Int ? double(config.GetIntInRange("K", int32_t(row.lowest), int32_t(row.highest)))
                                          : double(config.GetFloatInRange("K", float(row.lowest), float(row.highest)));
            // Reached only if the read did not throw: a row that expects a refusal fails here, and
            // one that expects a value has it compared next. The table's values are exact in
            // binary, so plain equality is enough.
            EXPECT_EQ(row.refusal, nullptr) << "accepted " << value;
            EXPECT_EQ(value, row.value);
        }
        catch (const std::runtime_error& error)
        {
            ASSERT_NE(row.refusal, nullptr) << error.what();
            // The complete message is compared, so any change of its wording has to be made in the
            // table too.
            EXPECT_EQ(std::string(error.what()), "Build configuration \"" + path + "\": " + row.refusal);
        }
    }

    INSTANTIATE_TEST_SUITE_P(Cases, ConfigCheckedRead, testing::ValuesIn(kCheckedReads),
                             [](const testing::TestParamInfo<CheckedRead>& info) { return info.param.name; });

    // The constructor accepted the absent file, so the checked read is the first place to tell.
    // Its message adds the reason, unlike the plain "(missing)" for a key absent from a readable
    // file.
    TEST(Config, CheckedReadOfAnUnreadableFileSaysSo)
    {
        Config config("/nonexistent/lumivex.conf");
        try
        {
            config.GetIntInRange("KDTree.MaxPrimsInNode", 1, 255);
            FAIL() << "a missing file gave a value";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "Build configuration \"/nonexistent/lumivex.conf\": "
                                                 "KDTree.MaxPrimsInNode must be an integer from 1 to 255 "
                                                 "(missing: the file cannot be read)");
        }
    }

    TEST(Config, CheckedReadOfAKeyMissedBehindABraceOnTheNameLineNamesTheLine)
    {
        const Loaded loaded = Load("// settings\nBVH {\nMaxPrimsInNode = 4\n}\n");
        try
        {
            loaded.config->GetIntInRange("BVH.MaxPrimsInNode", 1, 255);
            FAIL() << "a key outside any section was read as inside one";
        }
        catch (const std::runtime_error& error)
        {
            const std::string message = error.what();
            // Searches for a part only, because the message begins with a temporary path that Load
            // does not hand back.
            EXPECT_NE(message.find("BVH.MaxPrimsInNode must be an integer from 1 to 255 (missing); line 2 \"BVH {\" "
                                   "opens no section: write the section's name alone on its line"),
                      std::string::npos)
                << message;
        }
    }

    TEST(Config, FileLargerThanAnyConfigurationIsRefusedUnread)
    {
        // One byte over the limit of 1048576, which is 1024 times 1024. The content is blank, so
        // the size is the only ground for refusal.
        const std::string path = WriteTempFile(std::string(Config::kLargestFile + 1, ' '));
        try
        {
            Config config(path);
            FAIL() << "a file of more than a mebibyte was read";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "Build configuration \"" + path + "\" is 1048577 bytes, more than the "
                                                 "1048576 any configuration needs: is it the right file?");
        }
        std::remove(path.c_str());
    }

    // The four files shipped in the run-time directory (the working directory
    // of this suite) hold every key their builder reads, each of the type its
    // getter needs and within what the code relies on, without a format error.
    TEST(Config, ShippedFilesHoldWhatTheBuildersRead)
    {
        const char* const splitModes[] = {"EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH", "HLBVH"};
        for (const char* file : {"Bounding.conf", "MultiBVH.conf", "MultiBVH_Toplevel.conf"})
        {
            SCOPED_TRACE(file);
            // The existence check comes first because Config falls back to a built-in copy for a
            // shipped name, and the values below would then not be the file's.
            ASSERT_TRUE(std::ifstream(file).good()) << "missing from the run-time directory";
            TestSupport::CapturedStdout console;
            Config config(file);
            EXPECT_EQ(console.End(), "");
            const std::string mode = config.GetString("BVH.SplitMode");
            // Compared with the list of names rather than with one of them, so a shipped file may
            // change its mode; a missing key reads as "Undefined" and fails.
            EXPECT_NE(std::find(std::begin(splitModes), std::end(splitModes), mode), std::end(splitModes)) << mode;
            // A missing key reads as INT32_MIN and so falls below the bound. The same holds for
            // the other lower bounds on integers here.
            EXPECT_GE(config.GetInt("BVH.SAH.BucketCount"), 2);
            EXPECT_GE(config.GetInt("BVH.MaxPrimsInNode"), 1);
            // The upper bound also catches a leaf size written as a float: the bits of 4.5 read as
            // 1083179008.
            EXPECT_LE(config.GetInt("BVH.MaxPrimsInNode"), 64);
        }
        // One instance per top-level leaf: larger leaves are reported as an error.
        EXPECT_EQ(Config("MultiBVH_Toplevel.conf").GetInt("BVH.MaxPrimsInNode"), 1);

        TestSupport::CapturedStdout console;
        Config spatial("Spatial.conf");
        EXPECT_EQ(console.End(), "");
        EXPECT_GE(spatial.GetInt("KDTree.MaxPrimsInNode"), 1);
        EXPECT_GE(spatial.GetInt("KDTree.MaxRecursionDepth"), 0); // 0: the automatic limit
        EXPECT_GE(spatial.GetInt("KDTree.SAH.TraversalCost"), 1);
        EXPECT_GE(spatial.GetInt("KDTree.SAH.IntersectCost"), 1);
        // Written as a float: an integer would read as a subnormal bit pattern.
        const float bonus = spatial.GetFloat("KDTree.SAH.EmptyBonus");
        // A missing key reads as FLT_MIN and an integer as a subnormal, both far below 0.01, so
        // the one lower bound catches either mistake.
        EXPECT_TRUE(bonus > 0.01f && bonus <= 1.0f) << bonus;
    }
}

// A configuration is read from the path as given; where there is no such file,
// a shipped file of that name serves from the copy built into the library (the
// installed share/Lumivex/ comes between; the install test checks that one),
// named on the console once. Any other missing name stays missing.
TEST(Config, ShippedNamesServeFromAnyDirectory)
{
    // The working directory belongs to the whole process, and the test of the shipped files opens
    // them by relative name, so it is put back at the end.
    const std::filesystem::path previous = std::filesystem::current_path();
    char pattern[] = "/tmp/lumivex_config_dir_XXXXXX";
    // mkdtemp writes the new directory's name into the array, which the calls below then use.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::current_path(pattern);

    // One capture spans all three loads. The second load of the same name must add nothing, so the
    // record of what has been named cannot live in a single Config object, and the unknown name
    // must stay silent too.
    TestSupport::CapturedStdout console;
    const Config builtIn("MultiBVH_Toplevel.conf");
    const Config again("MultiBVH_Toplevel.conf");
    const Config unknown("Custom.conf");
    const std::string printed = console.End();
    EXPECT_EQ(1, builtIn.GetIntInRange("BVH.MaxPrimsInNode", 1, 255)) << "the shipped top-level file's leaf size";
    EXPECT_EQ("Lumivex: configuration \"MultiBVH_Toplevel.conf\" from the copy built into the library\n", printed)
        << "named once";
    // Loading an unknown name does not throw; only asking it for a checked value does.
    EXPECT_THROW(unknown.GetIntInRange("BVH.MaxPrimsInNode", 1, 255), std::runtime_error);

    // A file of the shipped name in the working directory wins, silently.
    std::ofstream("MultiBVH_Toplevel.conf") << "BVH\n{\nMaxPrimsInNode = 7\n}\n";
    // The stream above closed its file at the end of its statement, so the text is complete before
    // this load. The value 7 differs from the built-in copy's 1, which shows which of the two was
    // read.
    TestSupport::CapturedStdout localConsole;
    const Config local("MultiBVH_Toplevel.conf");
    EXPECT_EQ("", localConsole.End());
    EXPECT_EQ(7, local.GetInt("BVH.MaxPrimsInNode"));

    // The process leaves the directory before it is deleted, so that it is never left with a
    // working directory that no longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
}
