#pragma once

// Packs loaded triangles into the library's 240-byte triangle records
// (60 floats: positions, normals, tangents, bitangents, then u, v, texture id
// bits and padding per corner), ready for Node::SetData.

#include "tools/common/ModelLoader.h"

#include <vector>

namespace LumivexTools
{
    constexpr int kFloatsPerTriangleRecord = 60;

    // textureIds[m] is the atlas texture id of material m (-1 for untextured
    // materials, which then read the atlas's white default rectangle).
    std::vector<float> ToTriangleRecords(const LoadedModel& model, const std::vector<int>& textureIds);
}
