// The scene fuzz target's floats take any bit pattern, so NaN and infinity
// reach the builders through it (FuzzedDataProvider's own floats are finite).

#include "tools/fuzz/AnyFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    TEST(FuzzInput, AnyFloatYieldsEveryKindOfFloat)
    {
        // The provider takes integers from the end of the input, lowest byte first.
        struct Row
        {
            std::vector<uint8_t> bytes;
            uint32_t bits;
        };
        const Row rows[] = {
            {{0x00, 0x00, 0xC0, 0x7F}, 0x7FC00000u}, // quiet NaN
            {{0x01, 0x00, 0x80, 0xFF}, 0xFF800001u}, // signalling NaN, negative
            {{0x00, 0x00, 0x80, 0x7F}, 0x7F800000u}, // +infinity
            {{0x00, 0x00, 0x80, 0xFF}, 0xFF800000u}, // -infinity
            {{0x00, 0x00, 0x00, 0x80}, 0x80000000u}, // -0
            {{0x01, 0x00, 0x00, 0x00}, 0x00000001u}, // the smallest subnormal
            {{0x00, 0x00, 0x80, 0x3F}, 0x3F800000u}, // 1
        };
        for (const Row& row : rows)
        {
            FuzzedDataProvider input(row.bytes.data(), row.bytes.size());
            EXPECT_EQ(Bits(Fuzz::AnyFloat(input)), row.bits);
        }
        FuzzedDataProvider empty(nullptr, 0);
        EXPECT_EQ(Bits(Fuzz::AnyFloat(empty)), 0u) << "no bytes left: zero";
    }
}
