#pragma once

// What lumivex-render traces: triangle records ready for Node::SetData, the
// textures their ids name, and the bounds that frame the default camera.

#include "tools/common/ImageFiles.h"
#include "tools/common/ModelLoader.h"

#include <string>
#include <vector>

struct RenderInput
{
    std::vector<float> records;                     // 60 floats (three vertex slots) per triangle
    std::vector<LumivexTools::Rgba8Image> textures; // texture id = position
    LumivexTools::Vec3 boundsMin, boundsMax;
    int triangleCount = 0;
};

// The side of the square atlas the textures are packed into.
constexpr int kAtlasSize = 4096;

// Reads the model and its diffuse textures; a texture that cannot be read is
// reported and left out (its triangles render untextured). Textures are halved
// until they fit the atlas together. Throws std::runtime_error for the model.
RenderInput LoadModelInput(const std::string& path);

// The built-in scene of a few triangles.
RenderInput DemoInput();
