// Texture import through DevIL: conversion to RGBA8, Targa order, unusual
// layouts, broken files, and the mipmap chain with its log lines.

#include "Loaders/TextureLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "Loaders/LoaderLog.h"

namespace
{
    using Bytes = std::vector<std::uint8_t>;
    using ImportTest::CapturedLog;
    using ImportTest::ScratchDirectory;
    using Loaders::kTextureLogTag;

    Bytes Pixels(const Engine::Texture& texture)
    {
        return Bytes(texture.pixels.get(), texture.pixels.get() + texture.width * texture.height * 4);
    }

    Bytes Level(const Engine::Texture& texture, std::size_t level, std::size_t pixelCount)
    {
        return Bytes(texture.levels[level], texture.levels[level] + pixelCount * 4);
    }

    class TextureLoaderTest : public testing::Test
    {
    protected:
        void SetUp() override { Loaders::InitImageLibrary(); }

        ScratchDirectory scratch;
        CapturedLog captured;
    };

    // One pixel in each layout and file format, and what it must become.
    struct ConversionCase
    {
        const char* file;
        int channels;
        Bytes stored;   // in file order (B, G, R for Targa)
        Bytes expected; // RGBA
        bool hasAlpha;
    };

    void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.file; }

    class TextureConversionTest : public TextureLoaderTest, public testing::WithParamInterface<ConversionCase>
    {
    };

    TEST_P(TextureConversionTest, GivesRGBA8WithFourBytesPerPixel)
    {
        const ConversionCase& c = GetParam();
        const std::string path = scratch.Path(c.file);
        if (path.find(".tga") != std::string::npos)
            ImportTest::WriteTga(path, 1, 1, c.channels, c.stored);
        else
            ImportTest::WritePng(path, 1, 1, c.channels, c.stored);

        const auto texture = Loaders::LoadTextureFile(path, captured.log);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Pixels(*texture), c.expected);
        EXPECT_EQ(texture->width, 1u);
        EXPECT_EQ(texture->height, 1u);
        EXPECT_EQ(texture->channels, 4u);
        EXPECT_EQ(texture->bytesPerPixel, 4u);
        EXPECT_EQ(texture->hasAlpha, c.hasAlpha);
        EXPECT_EQ(texture->name, path);
        EXPECT_EQ(texture->levelCount, 0u);
        EXPECT_EQ(captured.Messages(kTextureLogTag),
                  (std::vector<std::string>{"Importing file: " + path,
                                            "Info: Width = 1 Height = 1 Channels = " + std::to_string(c.channels) +
                                                " Bytes Per Pixel = " + std::to_string(c.channels)}));
    }

    INSTANTIATE_TEST_SUITE_P(
        Layouts, TextureConversionTest,
        testing::Values(ConversionCase{"grey.png", 1, {77}, {77, 77, 77, 255}, false},
                        ConversionCase{"rgb.png", 3, {1, 2, 3}, {1, 2, 3, 255}, false},
                        ConversionCase{"rgba.png", 4, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
                        ConversionCase{"grey.tga", 1, {77}, {77, 77, 77, 255}, false},
                        ConversionCase{"bgr.tga", 3, {1, 2, 3}, {3, 2, 1, 255}, false},
                        ConversionCase{"bgra.tga", 4, {1, 2, 3, 4}, {3, 2, 1, 4}, true}),
        [](const testing::TestParamInfo<ConversionCase>& info) {
            std::string name = info.param.file;
            name[name.find('.')] = '_';
            return name;
        });

    TEST_F(TextureLoaderTest, BottomUpTargaIsFlippedSoTheTopRowComesFirst)
    {
        // 1 x 2, stored bottom row (B, G, R = 1, 2, 3) first, then the top row (4, 5, 6).
        const std::string path = scratch.Path("bottom_up.tga");
        ImportTest::WriteTga(path, 1, 2, 3, {1, 2, 3, 4, 5, 6});
        const auto texture = Loaders::LoadTextureFile(path, captured.log);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Pixels(*texture), (Bytes{6, 5, 4, 255, 3, 2, 1, 255}));
    }

    TEST_F(TextureLoaderTest, TopDownTargaKeepsItsRowOrder)
    {
        const std::string path = scratch.Path("top_down.tga");
        ImportTest::WriteTga(path, 1, 2, 3, {1, 2, 3, 4, 5, 6}, true);
        const auto texture = Loaders::LoadTextureFile(path, captured.log);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Pixels(*texture), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
    }

    TEST_F(TextureLoaderTest, PngRowsStayInFileOrder)
    {
        const std::string path = scratch.Path("rows.png");
        ImportTest::WritePng(path, 1, 2, 3, {1, 2, 3, 4, 5, 6});
        const auto texture = Loaders::LoadTextureFile(path, captured.log);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Pixels(*texture), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
    }

    // Layouts that the byte conversion cannot read directly go through DevIL's own conversion.
    struct UnusualCase
    {
        const char* file;
        Bytes expected; // 2 x 2 RGBA, top row first
        bool hasAlpha;
        const char* infoLine;
        const char* conversionLine;
    };

    void PrintTo(const UnusualCase& c, std::ostream* os) { *os << c.file; }

    class UnusualLayoutTest : public TextureLoaderTest, public testing::WithParamInterface<UnusualCase>
    {
    };

    TEST_P(UnusualLayoutTest, IsConvertedByTheImageLibrary)
    {
        const UnusualCase& c = GetParam();
        const std::string path = ImportTest::FixturePath(c.file);
        const auto texture = Loaders::LoadTextureFile(path, captured.log);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Pixels(*texture), c.expected);
        EXPECT_EQ(texture->hasAlpha, c.hasAlpha);
        EXPECT_EQ(texture->channels, 4u);
        EXPECT_EQ(texture->bytesPerPixel, 4u);
        EXPECT_EQ(captured.Messages(kTextureLogTag),
                  (std::vector<std::string>{"Importing file: " + path, c.infoLine, c.conversionLine}));
    }

    INSTANTIATE_TEST_SUITE_P(
        Fixtures, UnusualLayoutTest,
        testing::Values(
            UnusualCase{"gray_alpha.png",
                        {10, 10, 10, 20, 30, 30, 30, 40, 50, 50, 50, 60, 70, 70, 70, 80},
                        true,
                        "Info: Width = 2 Height = 2 Channels = 2 Bytes Per Pixel = 2",
                        "Info: Converted to 8-bit RGBA"},
            UnusualCase{"rgb16.png",
                        {0x12, 0x34, 0x56, 255, 0x78, 0x9A, 0xBC, 255, 0xDE, 0xF0, 0x01, 255, 0x23, 0x45, 0x67, 255},
                        false,
                        "Info: Width = 2 Height = 2 Channels = 3 Bytes Per Pixel = 6",
                        "Info: Converted to 8-bit RGB"},
            UnusualCase{"palette.png",
                        {200, 10, 20, 255, 30, 150, 40, 255, 50, 60, 250, 255, 200, 10, 20, 255},
                        false,
                        "Info: Width = 2 Height = 2 Channels = 1 Bytes Per Pixel = 1",
                        "Info: Converted to 8-bit RGB"}),
        [](const testing::TestParamInfo<UnusualCase>& info) {
            std::string name = info.param.file;
            return name.substr(0, name.find('.'));
        });

    TEST_F(TextureLoaderTest, MissingFileGivesNullAndOneLine)
    {
        const std::string path = scratch.Path("absent.png");
        EXPECT_EQ(Loaders::LoadTextureFile(path, captured.log), nullptr);
        EXPECT_EQ(captured.Lines(),
                  (std::vector<ImportTest::LogLine>{{kTextureLogTag, "File " + path + " does not exist!"}}));
    }

    // Found by fuzzing the model loader: a material naming a directory (an
    // empty or "." texture name) made the loader throw out of the read.
    TEST_F(TextureLoaderTest, DirectoryGivesNullAndOneLine)
    {
        const std::string path = scratch.Path("");
        std::unique_ptr<Engine::Texture> texture;
        ASSERT_NO_THROW(texture = Loaders::LoadTextureFile(path, captured.log));
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(captured.Lines(),
                  (std::vector<ImportTest::LogLine>{{kTextureLogTag, "Error: " + path + " is not a file"}}));
    }

    TEST_F(TextureLoaderTest, UndecodableFileGivesNullAfterTheLibraryErrors)
    {
        const std::string path = scratch.Path("broken.png");
        ImportTest::WriteBytes(path, "not an image at all");
        EXPECT_EQ(Loaders::LoadTextureFile(path, captured.log), nullptr);

        const std::vector<std::string> messages = captured.Messages(kTextureLogTag);
        ASSERT_GE(messages.size(), 3u);
        EXPECT_EQ(messages.front(), "Importing file: " + path);
        for (std::size_t i = 1; i + 1 < messages.size(); ++i)
            EXPECT_EQ(messages[i].rfind("Error: ", 0), 0u) << messages[i]; // "Error: <code> <ILU text>"
        EXPECT_EQ(messages.back(), "Error: Could not decode " + path);
    }

    TEST_F(TextureLoaderTest, TruncatedPngGivesNull)
    {
        const std::string whole = scratch.Path("whole.png");
        std::vector<std::uint8_t> pixels(16 * 16 * 3, 90);
        ImportTest::WritePng(whole, 16, 16, 3, pixels);
        const std::string cut = scratch.Path("cut.png");
        ImportTest::WriteBytes(cut, ImportTest::ReadPrefix(whole, 40));
        EXPECT_EQ(Loaders::LoadTextureFile(cut, captured.log), nullptr);
        EXPECT_EQ(captured.Messages(kTextureLogTag).back(), "Error: Could not decode " + cut);
    }

    // Damaged files, found by the texture fuzz target. Most are short files
    // whose headers claim hundreds of megabytes or more (or, for a PNG, a chunk
    // far past the end): DevIL would allocate and fill all of it (most of a
    // minute under the sanitizers) before the size check after decoding could
    // refuse them. They are refused from the header, so DevIL never reports an
    // image. One that DevIL decodes is refused when its conversion fails.
    struct DamagedFileCase
    {
        const char* name;
        std::vector<unsigned char> file;
        const char* refusal;             // in the last log line
        const char* extension = ".tga";
        bool fromTheHeader = true;       // refused before DevIL reports an image
        bool wholeLine = false;          // the refusal is the whole last line, "<path>" standing for the file's
    };

    void PrintTo(const DamagedFileCase& c, std::ostream* os) { *os << c.name; }

    // The 18-byte header of a raw 8-bit grey Targa of width x height, and no pixels.
    std::vector<unsigned char> GreyTargaHeader(int width, int height)
    {
        return {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, (unsigned char)(width & 0xff), (unsigned char)(width >> 8),
                (unsigned char)(height & 0xff), (unsigned char)(height >> 8), 8, 0};
    }

    // The side limit itself: a Targa of exactly 16384 pixels on a side is a
    // texture (DevIL pads the pixels the file lacks).
    TEST_F(TextureLoaderTest, TargaOfTheLargestSideIsLoaded)
    {
        for (auto [width, height] : {std::pair{16384, 1}, std::pair{1, 16384}})
        {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const std::string path = scratch.Path("largest.tga");
            const std::vector<unsigned char> header = GreyTargaHeader(width, height);
            ImportTest::WriteBytes(path, std::string(header.begin(), header.end()));
            const auto texture = Loaders::LoadTextureFile(path, captured.log);
            ASSERT_NE(texture, nullptr) << captured.Messages(kTextureLogTag).back();
            EXPECT_EQ(width, texture->width);
            EXPECT_EQ(height, texture->height);
        }
    }

    class DamagedFileTest : public TextureLoaderTest, public testing::WithParamInterface<DamagedFileCase>
    {
    };

    TEST_P(DamagedFileTest, IsRefusedWithALogLine)
    {
        const DamagedFileCase& c = GetParam();
        const std::string path = scratch.Path(std::string(c.name) + c.extension);
        ImportTest::WriteBytes(path, std::string(c.file.begin(), c.file.end()));
        std::unique_ptr<Engine::Texture> texture;
        EXPECT_NO_THROW(texture = Loaders::LoadTextureFile(path, captured.log));
        EXPECT_EQ(texture, nullptr);
        const std::vector<std::string> messages = captured.Messages(kTextureLogTag);
        for (const std::string& message : messages)
            if (c.fromTheHeader)
                EXPECT_EQ(message.find("Info: Width"), std::string::npos) << "decoded: " << message;
        ASSERT_FALSE(messages.empty());
        if (c.wholeLine)
        {
            std::string line = c.refusal;
            line.replace(line.find("<path>"), 6, path);
            EXPECT_EQ(messages.back(), line);
        }
        else
        {
            EXPECT_NE(messages.back().find(c.refusal), std::string::npos) << messages.back();
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        TextureLoaderTest, DamagedFileTest,
        testing::Values(
            // Raw 32-bit, 12036 x 11780 pixels (567 MB) in 59 bytes
            DamagedFileCase{"raw",
                            {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x2f, 0x04,
                             0x2e, 0x20, 0x08, 0x80, 0xff, 0xff, 0xff, 0xff, 0x00, 0xff, 0x80, 0x02, 0xe8, 0x00, 0x00,
                             0x80, 0x00, 0x00, 0xff, 0x7f, 0x55, 0x00, 0x55, 0xaa, 0x00, 0x80, 0x00, 0xff, 0x80, 0x00,
                             0x00, 0xff, 0x80, 0x80, 0x55, 0xff, 0x80, 0x00, 0xaa, 0x00, 0xfe, 0xff, 0xff, 0xff},
                            "Could not decode"},
            // Run-length 8-bit, 26117 x 26880 pixels (702 MB) in 90 bytes
            DamagedFileCase{"runlength",
                            {0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6a, 0x00, 0xe0, 0x05, 0x66, 0x00,
                             0x69, 0x08, 0x20, 0x00, 0x00, 0x00, 0x00, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0,
                             0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe2, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0x00, 0xe0, 0xe0, 0xe0,
                             0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0,
                             0xe0, 0x16, 0x08, 0xff, 0x00, 0x00, 0x45, 0x68, 0xfd, 0x00, 0x0a, 0x14, 0x1e, 0x96, 0x08,
                             0x32, 0x3c, 0xfa, 0x00, 0x7f, 0x16, 0x00, 0xff, 0xff, 0x02, 0xfd, 0x80, 0x00, 0xff, 0x00},
                            "at most 16384 per side are loaded"},
            // Raw 32-bit, 65,535 x 1,023 pixels in 81 bytes: converting it took
            // over a minute under the sanitizers
            DamagedFileCase{"wide",
                            {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff,
                             0xff, 0x03, 0x20, 0x08, 0x80, 0xff, 0x00, 0xff, 0x80, 0xff, 0x55, 0xff, 0x80, 0xff,
                             0xaa, 0x00, 0x80, 0xff, 0xff, 0x00, 0x80, 0xaa, 0x00, 0xff, 0x80, 0xaa, 0x55, 0x55,
                             0xaa, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x0d, 0x49,
                             0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0xf3, 0x02, 0x00,
                             0x00, 0x31, 0xad, 0x30, 0x00, 0x80, 0x55, 0xff, 0x00, 0x00, 0x00},
                            "at most 16384 per side are loaded"},
            // One pixel over the side limit, either way
            DamagedFileCase{"widthoverthelimit", GreyTargaHeader(16385, 1), "at most 16384 per side are loaded"},
            DamagedFileCase{"heightoverthelimit", GreyTargaHeader(1, 16385), "at most 16384 per side are loaded"},
            // Run-length 32-bit, 10598 x 6144 pixels (260 MB) in 67 bytes
            DamagedFileCase{"runlengthwithinsides",
                            {0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6a, 0x00, 0x05, 0x66, 0x29,
                             0x00, 0x18, 0x20, 0x00, 0x00, 0x00, 0x00, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0,
                             0xe0, 0xe0, 0x3a, 0xff, 0x80, 0xff, 0xff, 0x00, 0xff, 0x63, 0x11, 0xfd, 0x00, 0x0c,
                             0x14, 0x1e, 0x31, 0x96, 0x28, 0x3c, 0xfa, 0x7f, 0x00, 0xff, 0x63, 0x11, 0xfd, 0x00,
                             0x0c, 0x14, 0x1e, 0x31, 0x96, 0x28, 0x3c, 0xfa, 0x7f, 0x16, 0x00},
                            "Could not decode"},
            // A PNG whose pHYs chunk claims 259 bytes where 70 remain: DevIL
            // alone reads such a file for minutes
            DamagedFileCase{"overlong_chunk",
                            {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                             0x44, 0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00,
                             0x00, 0x26, 0x93, 0x09, 0x29, 0x00, 0x00, 0x01, 0x03, 0x70, 0x48, 0x59, 0x73, 0x00,
                             0x00, 0x0b, 0x13, 0x00, 0x00, 0x0b, 0x13, 0x01, 0x00, 0x9a, 0x9c, 0x18, 0x00, 0x00,
                             0x00, 0x1d, 0x49, 0x44, 0x41, 0x54, 0x08, 0x1d, 0x63, 0xf8, 0xff, 0xff, 0x3f, 0x03,
                             0x03, 0x90, 0x00, 0x91, 0x8c, 0x60, 0x16, 0x03, 0x23, 0x23, 0x50, 0x00, 0xc2, 0xc4,
                             0x2a, 0x03, 0x00, 0xcf, 0xfe, 0x19, 0xed, 0x1b, 0x0c, 0xb0, 0x9a, 0x00, 0x00, 0x00,
                             0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x00, 0x82},
                            "Error: Could not decode <path>", ".png", true, true},
            // A damaged 16-bit Targa that DevIL "converts" and still reports
            // with a layout of neither 1, 3 nor 4 bytes per pixel: refused with
            // a log line, not an exception out of the loader
            DamagedFileCase{"damaged16",
                            {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
                             0x00, 0x02, 0x10, 0x20, 0x08, 0x80, 0xff, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0xff, 0x01,
                             0x80, 0xaa, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                             0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02,
                             0x00, 0x00, 0x00, 0x4b, 0x6d, 0x29, 0xdc, 0x00, 0x00, 0x00, 0x09, 0x70, 0x48, 0x59,
                             0x73, 0x00, 0x00, 0x0b, 0x13, 0x00, 0x00, 0x0b, 0x01, 0x00},
                            "Error: Could not convert <path> to 8 bits per channel", ".tga", false, true}),
        [](const testing::TestParamInfo<DamagedFileCase>& info) { return std::string(info.param.name); });

    // --- Mipmaps --------------------------------------------------------------

    std::unique_ptr<Engine::Texture> MakeTexture(std::size_t width, std::size_t height, bool hasAlpha, Bytes pixels)
    {
        auto texture = std::make_unique<Engine::Texture>();
        texture->width = width;
        texture->height = height;
        texture->channels = texture->bytesPerPixel = 4;
        texture->hasAlpha = hasAlpha;
        texture->pixels = std::make_unique<std::uint8_t[]>(pixels.size());
        std::copy(pixels.begin(), pixels.end(), texture->pixels.get());
        return texture;
    }

    TEST(BuildMipmaps, OpaqueTextureGetsBoxFilteredLevels)
    {
        // 4 x 4 whose red byte is 0 or 10 by column: level 1 averages to 5 (truncated).
        Bytes pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x % 2 ? 10 : 0), 7, 8, 255});
        auto texture = MakeTexture(4, 4, false, pixels);
        CapturedLog captured;
        Loaders::BuildMipmaps(*texture, captured.log);

        EXPECT_EQ(texture->levelCount, 2u);
        EXPECT_EQ(texture->levels[0], texture->pixels.get());
        EXPECT_EQ(Level(*texture, 1, 4), (Bytes{5, 7, 8, 255, 5, 7, 8, 255, 5, 7, 8, 255, 5, 7, 8, 255}));
        EXPECT_EQ(captured.Messages(kTextureLogTag), (std::vector<std::string>{"Building standard mipmaps..."}));
    }

    TEST(BuildMipmaps, NarrowAndSinglePixelTexturesKeepOnlyLevelZero)
    {
        for (auto [width, height, expected] : {std::tuple<std::size_t, std::size_t, std::uint64_t>{8, 2, 1},
                                               {1, 1, 0}})
        {
            auto texture = MakeTexture(width, height, false, Bytes(width * height * 4, 1));
            CapturedLog captured;
            Loaders::BuildMipmaps(*texture, captured.log);
            EXPECT_EQ(texture->levelCount, expected) << width << " x " << height;
            ASSERT_NE(texture->levels, nullptr);
            EXPECT_EQ(texture->levels[0], texture->pixels.get());
        }
    }

    TEST(BuildMipmaps, AlphaTextureKeepsItsCoverageAcrossLevels)
    {
        // 8 x 8, transparent but for an opaque 2 x 2 patch at (2, 2): one passing
        // block, target 1/4096. Level 1 (4 x 4) keeps one opaque pixel, which alone
        // does not pass: the search settles on the low end, 1.064453, with alpha
        // clamped at 255. Level 2 (2 x 2) averages it to 63, which no scale up to 4
        // lets pass: the search ends near 4 and boosts the alpha to 251.
        Bytes pixels(8 * 8 * 4, 0);
        for (int y = 2; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                pixels[(y * 8 + x) * 4 + 3] = 255;
        auto texture = MakeTexture(8, 8, true, pixels);
        CapturedLog captured;
        Loaders::BuildMipmaps(*texture, captured.log);

        EXPECT_EQ(captured.Messages(kTextureLogTag),
                  (std::vector<std::string>{"Building alpha mipmaps, target coverage is: 0.000244",
                                            "Variance: 0.000244, 0.000732, 0.000732",
                                            "Alpha mipmap generated with coverage scale: 1.064453",
                                            "Variance: 0.000244, 0.000244, 0.000244",
                                            "Alpha mipmap generated with coverage scale: 3.997070"}));
        ASSERT_EQ(texture->levelCount, 3u);
        EXPECT_EQ(texture->levels[1][(1 * 4 + 1) * 4 + 3], 255);
        EXPECT_EQ(texture->levels[1][(0 * 4 + 0) * 4 + 3], 0);
        EXPECT_EQ(texture->levels[2][3], 251);
        EXPECT_EQ(texture->levels[2][(1 * 2 + 1) * 4 + 3], 0);
    }
}
