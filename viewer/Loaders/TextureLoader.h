#pragma once

// Texture import: material images read through DevIL, converted to RGBA8 and
// given their reduced levels. Every message goes to the log under the tag
// "LoaderDevIL".
//
// DevIL keeps one bound image as global state, so loads must not overlap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Log/Log.h"
#include "Engine/Resources/Texture.h"

namespace Loaders
{
    // Initialises DevIL and ILU. The model loader calls it once per import,
    // before any texture of that import is loaded.
    void InitImageLibrary();

    // Reads the image at `path` into a new RGBA8 texture (level 0 only; see
    // BuildMipmaps). Rows stay in file order except for bottom-up Targa files,
    // which are flipped so that the top row comes first; Targa colours are
    // stored B, G, R and swapped. Layouts other than 8-bit grey, RGB and RGBA
    // (grey + alpha, 16-bit channels, palettes, floats) are first converted by
    // DevIL itself. Returns null, after logging why, when the file is missing or
    // DevIL cannot decode it.
    std::unique_ptr<Engine::Texture> LoadTextureFile(const std::string& path, Engine::Log& log);

    // Fills `levelCount` and `levels` of a loaded texture: box-filtered levels,
    // with alpha rescaled to keep the level-0 alpha-test coverage when the
    // texture has alpha.
    void BuildMipmaps(Engine::Texture& texture, Engine::Log& log);

    // Rescales the alpha of `pixels` in place so that AlphaCoverage comes as
    // close as the search gets to `desiredCoverage`; logs the search's errors
    // and the chosen scale unless the pixels stay as they are.
    void ScaleAlphaToCoverage(Engine::Log& log, std::size_t width, std::size_t height, std::uint8_t* pixels,
                              float reference, float desiredCoverage);
}
