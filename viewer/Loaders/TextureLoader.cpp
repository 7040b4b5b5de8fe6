#include "Loaders/TextureLoader.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Loaders/LoaderLog.h"
#include "Loaders/Mipmaps.h"
#include "Loaders/PixelConversion.h"

namespace Loaders
{
    namespace
    {
        // One DevIL image name, bound while it lives.
        class BoundImage
        {
        public:
            BoundImage()
            {
                ilGenImages(1, &name);
                ilBindImage(name);
            }
            ~BoundImage() { ilDeleteImages(1, &name); }
            BoundImage(const BoundImage&) = delete;
            BoundImage& operator=(const BoundImage&) = delete;

        private:
            ILuint name = 0;
        };

        // The game's atlas is 8192 pixels wide; nothing larger than twice that is a texture.
        constexpr ILint kLargestTextureSide = 16384;

        std::vector<unsigned char> ReadWholeFile(const std::string& path)
        {
            std::ifstream file(path, std::ios::binary);
            return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        }

        // DevIL picks its decoder by the extension, whatever its case.
        bool IsTargaPath(const std::string& path)
        {
            std::string extension = std::filesystem::path(path).extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            return extension == ".tga";
        }

        // DevIL's PNG reader does not stop at the end of the file: a chunk
        // whose length runs past it keeps the reader busy for minutes. A PNG
        // is handed over only when every chunk up to IEND lies inside the file.
        bool PngChunksFitTheFile(const std::vector<unsigned char>& bytes)
        {
            static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
                return true; // not a PNG: DevIL decides
            // Chunk: 4-byte big-endian length, 4-byte type, data, 4-byte CRC.
            for (std::size_t at = 8; at + 8 <= bytes.size();)
            {
                const std::size_t length = std::size_t(bytes[at]) << 24 | std::size_t(bytes[at + 1]) << 16 |
                                           std::size_t(bytes[at + 2]) << 8 | std::size_t(bytes[at + 3]);
                if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4)
                    return false;
                if (std::equal(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8, "IEND"))
                    return true;
                at += 12 + length;
            }
            return true; // no IEND: DevIL decides
        }

        // DevIL allocates and fills whatever a Targa header claims before it
        // reads a pixel: a 60-byte file claiming 12036 x 11780 pixels of 32
        // bits cost half a gigabyte and most of a minute. The header's sides
        // are checked here first. A file whose pixels could not possibly be in
        // it (raw: every pixel stored; run-length: at most 128 pixels per
        // packet of 1 + pixel bytes) is left to DevIL, which pads it, only
        // while the image it claims stays within kShortTargaImageBytes.
        constexpr std::size_t kShortTargaImageBytes = std::size_t(16) << 20;

        struct TargaHeader
        {
            int width = 0, height = 0; // 0 when the file is too short for a header
            bool fitsTheFile = true;
        };

        TargaHeader ReadTargaHeader(const std::vector<unsigned char>& b)
        {
            TargaHeader header;
            if (b.size() < 18)
                return header; // DevIL decides
            header.width = b[12] | b[13] << 8;
            header.height = b[14] | b[15] << 8;
            const std::size_t pixelBytes = (std::size_t(b[16]) + 7) / 8;
            const std::size_t colourMapBytes = std::size_t(b[5] | b[6] << 8) * ((std::size_t(b[7]) + 7) / 8);
            const std::size_t dataStart = 18 + std::size_t(b[0]) + colourMapBytes;
            const std::size_t available = b.size() > dataStart ? b.size() - dataStart : 0;
            const std::size_t pixels = std::size_t(header.width) * std::size_t(header.height);
            const int type = b[2] & ~8; // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length
            if (pixelBytes == 0 || type < 1 || type > 3)
                return header; // DevIL decides
            const bool runLength = (b[2] & 8) != 0;
            const std::size_t neededBytes = runLength ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
            header.fitsTheFile = neededBytes <= available || pixels * pixelBytes <= kShortTargaImageBytes;
            return header;
        }

        void LogTooLarge(Engine::Log& log, const std::string& path, int width, int height)
        {
            log.Write(kTextureLogTag, "Error: " + path + " claims " + std::to_string(width) + " x " +
                                          std::to_string(height) + " pixels; at most " +
                                          std::to_string(kLargestTextureSide) + " per side are loaded");
        }

        void LogLibraryErrors(Engine::Log& log)
        {
            for (ILenum code = ilGetError(); code != IL_NO_ERROR; code = ilGetError())
                log.Write(kTextureLogTag, "Error: " + std::to_string(code) + " " + iluErrorString(code));
        }

        bool FormatHasAlpha(ILint format)
        {
            if (format == IL_COLOUR_INDEX)
            {
                const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
                return palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32;
            }
            return format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
        }

        // The pixel conversion reads 1, 3 or 4 bytes per pixel. Anything else
        // (grey + alpha, 16-bit or float channels, palettes) is converted by
        // DevIL to the nearest such layout rather than read past a pixel. Targa
        // files keep their B, G, R order so the later swap stays right.
        // Returns false when DevIL refuses the conversion.
        bool BoundImageIsUsual()
        {
            const ILint channels = ilGetInteger(IL_IMAGE_CHANNELS);
            return ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE && ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX &&
                   (channels == 1 || channels == 3 || channels == 4) &&
                   ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) == channels;
        }

        bool ConvertUnusualLayout(Engine::Log& log, bool targa)
        {
            if (BoundImageIsUsual())
                return true;
            const ILint format = ilGetInteger(IL_IMAGE_FORMAT);

            ILenum target;
            const char* description;
            if (FormatHasAlpha(format))
            {
                target = targa ? IL_BGRA : IL_RGBA;
                description = "RGBA";
            }
            else if (format == IL_LUMINANCE || format == IL_ALPHA)
            {
                target = IL_LUMINANCE;
                description = "grey";
            }
            else
            {
                target = targa ? IL_BGR : IL_RGB;
                description = "RGB";
            }
            // DevIL can report success and still hold a layout the conversion
            // cannot read (a damaged 16-bit Targa kept two channels).
            if (!ilConvertImage(target, IL_UNSIGNED_BYTE) || !BoundImageIsUsual())
            {
                LogLibraryErrors(log);
                return false;
            }
            log.Write(kTextureLogTag, std::string("Info: Converted to 8-bit ") + description);
            return true;
        }
    }

    void InitImageLibrary()
    {
        ilInit();
        iluInit();
    }

    std::unique_ptr<Engine::Texture> LoadTextureFile(const std::string& path, Engine::Log& log)
    {
        if (!std::ifstream(path).is_open())
        {
            log.Write(kTextureLogTag, "File " + path + " does not exist!");
            return nullptr;
        }
        // A directory opens like a file and then fails on the first read (a
        // material whose texture name is empty names the model's folder).
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
        {
            log.Write(kTextureLogTag, "Error: " + path + " is not a file");
            return nullptr;
        }
        log.Write(kTextureLogTag, "Importing file: " + path);

        const std::vector<unsigned char> bytes = ReadWholeFile(path);
        const bool targa = IsTargaPath(path);
        const TargaHeader targaHeader = targa ? ReadTargaHeader(bytes) : TargaHeader{};
        if (targaHeader.width > kLargestTextureSide || targaHeader.height > kLargestTextureSide)
        {
            LogTooLarge(log, path, targaHeader.width, targaHeader.height);
            return nullptr;
        }
        if (!PngChunksFitTheFile(bytes) || !targaHeader.fitsTheFile)
        {
            log.Write(kTextureLogTag, "Error: Could not decode " + path);
            return nullptr;
        }
        BoundImage image;
        const bool decoded = ilLoadImage(path.c_str()) == IL_TRUE;
        LogLibraryErrors(log);
        // After a failed load DevIL still holds a 1 x 1 placeholder; taking it
        // would report a broken file as a texture.
        if (!decoded)
        {
            log.Write(kTextureLogTag, "Error: Could not decode " + path);
            return nullptr;
        }

        log.Write(kTextureLogTag, "Info: Width = " + std::to_string(ilGetInteger(IL_IMAGE_WIDTH)) +
                                      " Height = " + std::to_string(ilGetInteger(IL_IMAGE_HEIGHT)) +
                                      " Channels = " + std::to_string(ilGetInteger(IL_IMAGE_CHANNELS)) +
                                      " Bytes Per Pixel = " + std::to_string(ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL)));

        // A damaged header can claim any size and DevIL believes it; a side
        // beyond what any texture of the game can use is refused before
        // hundreds of megabytes are converted and reduced.
        const ILint claimedWidth = ilGetInteger(IL_IMAGE_WIDTH), claimedHeight = ilGetInteger(IL_IMAGE_HEIGHT);
        if (claimedWidth <= 0 || claimedHeight <= 0 || claimedWidth > kLargestTextureSide ||
            claimedHeight > kLargestTextureSide)
        {
            LogTooLarge(log, path, claimedWidth, claimedHeight);
            return nullptr;
        }

        if (!ConvertUnusualLayout(log, targa))
        {
            log.Write(kTextureLogTag, "Error: Could not convert " + path + " to 8 bits per channel");
            return nullptr;
        }

        // Targa rows are usually stored bottom-up; DevIL hands them over in file
        // order. Files that declare a top-left origin are already top-down.
        if (targa && ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT)
            iluFlipImage();

        const std::size_t width = static_cast<std::size_t>(ilGetInteger(IL_IMAGE_WIDTH));
        const std::size_t height = static_cast<std::size_t>(ilGetInteger(IL_IMAGE_HEIGHT));
        const std::size_t channels = static_cast<std::size_t>(ilGetInteger(IL_IMAGE_CHANNELS));
        const std::vector<std::uint8_t> rgba = ConvertToRGBA8(ilGetData(), width, height, channels, targa);

        auto texture = std::make_unique<Engine::Texture>();
        texture->width = width;
        texture->height = height;
        // Grey and RGB become four channels here; RGBA stays as loaded (four).
        texture->channels = 4;
        texture->bytesPerPixel = 4;
        texture->hasAlpha = channels == 4;
        texture->pixels = std::make_unique<std::uint8_t[]>(rgba.size());
        std::copy(rgba.begin(), rgba.end(), texture->pixels.get());
        texture->name = path;
        return texture;
    }

    void BuildMipmaps(Engine::Texture& texture, Engine::Log& log)
    {
        // A rebuild replaces the reduced levels of an earlier one.
        if (texture.levels)
            for (std::uint64_t i = 1; i < texture.levelCount; ++i)
                delete[] texture.levels[i];

        const std::size_t levelCount = MipLevelCount(texture.width, texture.height);
        texture.levelCount = levelCount;
        texture.levels = std::make_unique<std::uint8_t*[]>(std::max<std::size_t>(levelCount, 1));
        texture.levels[0] = texture.pixels.get();

        float target = 0.0f;
        if (texture.hasAlpha)
        {
            target = AlphaCoverage(texture.width, texture.height, texture.pixels.get(), kAlphaTestReference, 1.0f);
            log.Write(kTextureLogTag, "Building alpha mipmaps, target coverage is: " + FormatLogFloat(target));
        }
        else
        {
            log.Write(kTextureLogTag, "Building standard mipmaps...");
        }

        std::size_t width = texture.width, height = texture.height;
        for (std::size_t i = 1; i < levelCount; ++i)
        {
            const std::size_t levelWidth = std::max<std::size_t>(1, width / 2);
            const std::size_t levelHeight = std::max<std::size_t>(1, height / 2);
            texture.levels[i] = new std::uint8_t[levelWidth * levelHeight * 4];
            BoxFilterLevel(texture.levels[i - 1], width, height, texture.levels[i]);
            if (texture.hasAlpha)
                ScaleAlphaToCoverage(log, levelWidth, levelHeight, texture.levels[i], kAlphaTestReference, target);
            width = levelWidth;
            height = levelHeight;
        }
    }

    void ScaleAlphaToCoverage(Engine::Log& log, std::size_t width, std::size_t height, std::uint8_t* pixels,
                              float reference, float desiredCoverage)
    {
        const CoverageScaleSearch search = SearchCoverageScale(width, height, pixels, reference, desiredCoverage);
        if (search.unchanged)
            return;
        log.Write(kTextureLogTag, "Variance: " + FormatLogFloat(search.errorLow) + ", " +
                                      FormatLogFloat(search.errorScale) + ", " + FormatLogFloat(search.errorHigh));
        log.Write(kTextureLogTag, "Alpha mipmap generated with coverage scale: " + FormatLogFloat(search.chosen));
        MultiplyAlpha(width, height, pixels, search.chosen);
    }
}
