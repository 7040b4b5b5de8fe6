#pragma once

// The names a model import derives from its file path and from the texture
// paths stored inside the file.

#include <string>

namespace Loaders
{
    // `path` up to and including its last '/'; without one, up to and including
    // its last '\\'; without either, empty.
    std::string ModelDirectory(const std::string& path);

    // The file name of `path` (after the later of its last '/' and last '\\')
    // without its extension (from its last '.', when there is one after the
    // separator): "Data/Level/demon.fbx" -> "demon".
    std::string ModelName(const std::string& path);

    // A texture path as stored in a model file, made relative to the model's
    // directory: when it contains the asset root, as many leading characters as
    // the root has are dropped (the root is expected at the start). Windows
    // separators become '/', which every platform opens.
    std::string TexturePathInModelDirectory(const std::string& storedPath, const std::string& assetRoot);
}
