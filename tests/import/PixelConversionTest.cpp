// Conversion of decoded 1-, 3- and 4-channel pixels into RGBA8.

#include "Loaders/PixelConversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // Feeds tiny pixel arrays to ConvertToRGBA8 and compares the complete output for each accepted
    // channel count, with and without the red-blue swap, then checks that another count is
    // refused.
    TEST(ConvertToRGBA8, GreyBecomesOpaqueGrey)
    {
        const Bytes grey = {77, 0};
        EXPECT_EQ(Loaders::ConvertToRGBA8(grey.data(), 2, 1, 1, false), (Bytes{77, 77, 77, 255, 0, 0, 0, 255}));
    }

    TEST(ConvertToRGBA8, ThreeChannelsGainOpaqueAlphaAndSwapForTarga)
    {
        const Bytes source = {1, 2, 3};
        EXPECT_EQ(Loaders::ConvertToRGBA8(source.data(), 1, 1, 3, false), (Bytes{1, 2, 3, 255}));
        EXPECT_EQ(Loaders::ConvertToRGBA8(source.data(), 1, 1, 3, true), (Bytes{3, 2, 1, 255}));
    }

    TEST(ConvertToRGBA8, FourChannelsAreCopiedWithTheirAlpha)
    {
        const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(Loaders::ConvertToRGBA8(source.data(), 1, 2, 4, false), source);
        // The swap exchanges the first and third byte of a pixel and leaves alpha in place.
        EXPECT_EQ(Loaders::ConvertToRGBA8(source.data(), 1, 2, 4, true), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    }

    TEST(ConvertToRGBA8, RefusesLayoutsItWouldReadPast)
    {
        const Bytes source(8, 0);
        // Four pixels of two channels fill these 8 bytes exactly; reading them as three channels
        // would need 12.
        EXPECT_THROW(Loaders::ConvertToRGBA8(source.data(), 2, 2, 2, false), std::invalid_argument);
    }
}
