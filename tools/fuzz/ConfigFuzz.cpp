// Any bytes as a build configuration file, then every typed getter, plain and
// checked, on the keys the builders read and on the keys the input itself names.

#include "Lumivex/Config/Config.h"
#include "tools/fuzz/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Fuzz::WriteScratch(".conf", data, size);
    LumivexCore::Config config(path);

    std::string keys[] = {"BVH.MaxPrimsInNode",        "BVH.SplitMode",          "BVH.SAH.BucketCount",
                          "KDTree.MaxPrimsInNode",     "KDTree.MaxRecursionDepth", "KDTree.SAH.TraversalCost",
                          "KDTree.SAH.IntersectCost", "KDTree.SAH.EmptyBonus",   "Undefined"};
    // The text before the first "=" of the input, as a flat key.
    const std::string text(reinterpret_cast<const char*>(data), size);
    keys[8] = text.substr(0, text.find('='));
    volatile int32_t sinkInt = 0;
    volatile float sinkFloat = 0.0f;
    volatile size_t sinkLength = 0;
    for (const std::string& key : keys)
    {
        sinkInt = config.GetInt(key);
        sinkFloat = config.GetFloat(key);
        sinkLength = config.GetString(key).size();
        // A refusal is the checked reads' contract; anything else escapes and is a finding.
        try
        {
            sinkInt = config.GetIntInRange(key, 1, 255);
        }
        catch (const std::runtime_error&)
        {
        }
        try
        {
            sinkFloat = config.GetFloatInRange(key, 0.0f, 1.0f);
        }
        catch (const std::runtime_error&)
        {
        }
    }
    (void)sinkInt;
    (void)sinkFloat;
    (void)sinkLength;
    return 0;
}
