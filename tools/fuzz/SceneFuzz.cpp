// A small random scene through the construction of every aggregate kind and
// two Refreshes of the two-level one; host side and uploads only, nothing is
// traced. Nodes take any vertex count (also not a multiple of 3), triangles
// come from a coarse grid (so many are degenerate: repeated or collinear
// corners) or are floats of any bit pattern (NaN and infinity included), and
// instances get identity, moving, scaling, singular or arbitrary
// transformations.
//
// The library's refusals (std::out_of_range, std::length_error,
// std::invalid_argument, std::runtime_error, cl::Error) are its contract and
// are caught; crashes and sanitizer reports are what this looks for.

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/Bounding.h"
#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Aggregates/Spatial.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "tools/fuzz/AnyFloat.h"
#include "tools/fuzz/ScratchFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
    const char* const kSplitModes[] = {"EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH", "HLBVH"};
    std::vector<std::string> gBvhConfigs; // one file per split mode, leaves of 1 to 5

    float Coordinate(FuzzedDataProvider& input)
    {
        const uint8_t kind = input.ConsumeIntegral<uint8_t>();
        if (kind < 224)
            return float(kind % 16) * 0.25f - 2.0f; // coarse grid: shared and collinear corners
        return Fuzz::AnyFloat(input); // NaN and infinity too
    }

    std::vector<float> Slots(FuzzedDataProvider& input, int count)
    {
        std::vector<float> slots(std::size_t(count) * 20, 0.0f);
        for (int s = 0; s < count; ++s)
        {
            // Slot s holds one corner position of record s / 3 when s % 3 is
            // 0 (the first 80 bytes hold p0, p1, p2, n0, n1).
            float* slot = &slots[std::size_t(s) * 20];
            for (int f = 0; f < (s % 3 == 0 ? 12 : 4); ++f)
                slot[f] = (f % 4 == 3) ? 1.0f : Coordinate(input);
        }
        return slots;
    }

    void Transformation(FuzzedDataProvider& input, float m[16])
    {
        for (int i = 0; i < 16; ++i)
            m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        switch (input.ConsumeIntegralInRange(0, 4))
        {
        case 0: // identity
            break;
        case 1: // translation
            m[12] = Coordinate(input);
            m[13] = Coordinate(input);
            m[14] = Coordinate(input);
            break;
        case 2: // scale per axis, zero included (singular)
            m[0] = Coordinate(input);
            m[5] = Coordinate(input);
            m[10] = Coordinate(input);
            break;
        case 3: // all zero
            for (int i = 0; i < 16; ++i)
                m[i] = 0.0f;
            break;
        default: // anything, NaN and infinity included
            for (int i = 0; i < 16; ++i)
                m[i] = Coordinate(input);
        }
    }

    template <class Build>
    void Try(Build build)
    {
        try
        {
            build();
        }
        catch (const std::exception&)
        {
            // a refusal of the library's contract
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LumivexCore::Context::Initialize(CL_DEVICE_TYPE_CPU);
    for (const char* mode : kSplitModes)
        for (int leaf = 1; leaf <= 5; leaf += 4)
        {
            gBvhConfigs.push_back(Fuzz::ScratchPath(std::string("-") + mode + std::to_string(leaf) + ".conf"));
            std::ofstream(gBvhConfigs.back()) << "BVH\n{\nMaxPrimsInNode = " << leaf << "\nSplitMode = \"" << mode
                                              << "\"\nSAH.BucketCount = 4\n}\n";
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    LumivexCore::Context* context = LumivexCore::Context::Current();
    LumivexCore::Scene scene(context, input.ConsumeIntegralInRange(3, 150));

    std::vector<std::unique_ptr<LumivexCore::Node>> nodes;
    const int nodeCount = input.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < nodeCount; ++i)
    {
        const int slots = input.ConsumeIntegralInRange(0, 30);
        const int type = input.ConsumeIntegralInRange(0, 2); // 2: neither Static nor Dynamic
        try
        {
            nodes.push_back(std::make_unique<LumivexCore::Node>(&scene, slots, type));
        }
        catch (const std::out_of_range&)
        {
            break; // the scene is full
        }
        const int count = input.ConsumeIntegralInRange(0, slots);
        const std::vector<float> values = Slots(input, count);
        nodes.back()->SetData(values.data(), count);
    }
    if (nodes.empty())
        return 0;
    const int instanceCount = input.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < instanceCount; ++k)
    {
        const int instance = scene.CreateInstance(input.ConsumeIntegralInRange(0, int(nodes.size()) - 1));
        float m[16];
        Transformation(input, m);
        scene.SetInstanceTransform(instance, m);
    }

    const std::string bvhConfig = gBvhConfigs[input.ConsumeIntegralInRange<size_t>(0, gBvhConfigs.size() - 1)];
    Try([&] { LumivexCore::Aggregate naive(context, &scene); });
    Try([&] { LumivexCore::Spatial spatial(context, &scene, "Spatial.conf"); });
    Try([&] { LumivexCore::Bounding bounding(context, &scene, bvhConfig); });
    Try([&] {
        LumivexCore::MultiLevel multiLevel(context, &scene, bvhConfig);
        for (int frame = 0; frame < 2; ++frame)
        {
            for (auto& node : nodes)
                if (scene.GetNodeType(node->GetIndex()) == 1 && input.ConsumeBool())
                {
                    const int count = input.ConsumeIntegralInRange(0, node->GetVertexCount());
                    const std::vector<float> values = Slots(input, count);
                    node->SetData(values.data(), count);
                }
            for (int k = 0; k < scene.GetInstanceCount(); ++k)
                if (input.ConsumeBool())
                {
                    float m[16];
                    Transformation(input, m);
                    scene.SetInstanceTransform(k, m);
                }
            multiLevel.Refresh();
        }
    });
    return 0;
}
