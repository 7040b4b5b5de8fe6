// Buffers that grow with the scene are refused with a sentence past the
// device's largest allocation; the tests give a small limit, the check is the
// one the aggregates run against the device's.

#include "Lumivex/Context/DeviceAllocation.h"
#include "LumivexTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using LumivexCore::RequireDeviceAllocation;

TEST(DeviceAllocation, TheLimitItselfFitsOneByteMoreIsRefusedWithTheFigures)
{
    constexpr uint64_t kLimit = uint64_t(1) << 31;
    EXPECT_NO_THROW(RequireDeviceAllocation(kLimit, kLimit, "x"));
    try
    {
        RequireDeviceAllocation(kLimit + 1, kLimit, "The triangle records of 9000000 triangles");
        FAIL() << "no exception";
    }
    catch (const std::length_error& error)
    {
        EXPECT_STREQ(error.what(), "The triangle records of 9000000 triangles needs 2147483649 bytes in one device "
                                   "buffer; the device allocates at most 2147483648 bytes in one buffer");
    }
}

// The environment can make the processor device keep copies of its own, so
// that the GPU's upload paths run here too; a misspelt value is refused
// rather than ignored.
TEST(DeviceAllocation, TheEnvironmentChoosesWhereBuffersLive)
{
    LumivexCore::Context& context = LumivexTest::TheContext();
    const char* before = std::getenv("LUMIVEX_DEVICE_MEMORY");
    const std::string kept = before != nullptr ? before : "";
    setenv("LUMIVEX_DEVICE_MEMORY", "host", 1);
    EXPECT_TRUE(LumivexCore::DeviceUsesHostMemory(context));
    setenv("LUMIVEX_DEVICE_MEMORY", "separate", 1);
    EXPECT_FALSE(LumivexCore::DeviceUsesHostMemory(context));
    setenv("LUMIVEX_DEVICE_MEMORY", "gpu", 1);
    EXPECT_THROW(LumivexCore::DeviceUsesHostMemory(context), std::invalid_argument);
    if (before != nullptr)
        setenv("LUMIVEX_DEVICE_MEMORY", kept.c_str(), 1);
    else
        unsetenv("LUMIVEX_DEVICE_MEMORY");
}
