// The numbers the trace kernels carry as #defines (their build options are
// fixed, so the host cannot pass them in) agree with the host's: the tile the
// dispatch launches per work-item, the traversal stack the builders respect,
// and the strides of the records the host fills.

#include "Lumivex/Aggregates/InstanceRecord.h"
#include "Lumivex/Aggregates/TriangleEntryTests.h"
#include "Lumivex/Graph/Trees/KDTree.h"
#include "Lumivex/Graph/Trees/WideBVH.h"
#include "Lumivex/Render/TraceLimits.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace
{
    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The value of `#define name value` in source, or -1 when there is none.
    long DefinedValue(const std::string& source, const std::string& name)
    {
        std::smatch match;
        if (!std::regex_search(source, match, std::regex("\n#define " + name + " ([0-9]+)u?\n")))
            return -1;
        return std::stol(match[1]);
    }

    // The declaration of the ray, without its comments and spacing.
    std::string RayDeclaration(const std::string& source)
    {
        const size_t begin = source.find("typedef struct\n{\n    float4 origin;");
        const size_t end = source.find("} Ray;", begin);
        if (begin == std::string::npos || end == std::string::npos)
            return "";
        const std::string declaration = source.substr(begin, end - begin);
        return std::regex_replace(std::regex_replace(declaration, std::regex("//[^\n]*"), ""), std::regex("\\s+"), " ");
    }
}

TEST(KernelConstants, TraceKernelsAgreeWithTheHost)
{
    using namespace LumivexCore;
    const std::string source = ReadFile("Lumivex/Renderer.cl");
    ASSERT_FALSE(source.empty()) << "Lumivex/Renderer.cl not found in the run-time directory";
    struct Case
    {
        const char* define;
        long host;
    } cases[] = {
        {"TILE_WIDTH", long(kTraceTileWidth)},
        {"TILE_HEIGHT", long(kTraceTileHeight)},
        {"TRAVERSAL_STACK_SIZE", long(kTraversalStackSize)},
        {"WIDE_STACK_SIZE", long(kWideTraversalStackSize)},
        {"WIDE_NODE_FLOAT4S", long(sizeof(WideBVHNode) / 16)},
        {"ENTRY_TEST_FLOAT4S", long(sizeof(TriangleEntryTest) / 16)},
        {"INSTANCE_FLOAT4S", long(sizeof(InstanceRecord) / 16)},
        {"TRIANGLE_RECORD_FLOAT4S", long(sizeof(TriangleRecord) / 16)},
        {"KD_LEAF_AXIS", long(KDNode::kLeafAxis)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.host, DefinedValue(source, c.define)) << c.define;
}

TEST(KernelConstants, BothProgramsDeclareTheSameRay)
{
    const std::string traced = RayDeclaration(ReadFile("Lumivex/Renderer.cl"));
    ASSERT_FALSE(traced.empty()) << "no Ray in Lumivex/Renderer.cl";
    EXPECT_EQ(traced, RayDeclaration(ReadFile("Lumivex/RayBuffer.cl")));
}
