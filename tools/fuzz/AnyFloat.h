#pragma once

// A float of any bit pattern from fuzz input: NaNs (quiet and signalling,
// of either sign), infinities, subnormals and negative zero included, which
// FuzzedDataProvider::ConsumeFloatingPoint never yields (it draws finite
// values only). Fewer than four bytes left give zero bits, as the provider
// does for integers.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>

namespace Fuzz
{
    inline float AnyFloat(FuzzedDataProvider& input)
    {
        const uint32_t bits = input.ConsumeIntegral<uint32_t>();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
}
