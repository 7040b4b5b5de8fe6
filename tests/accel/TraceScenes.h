#pragma once

// Scenes for the cross-kind trace comparison: triangles plus the camera that
// looks at them.

#include "Lumivex/Math/Float4.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <string>
#include <vector>

namespace AccelTest
{
    struct TraceScene
    {
        std::vector<LumivexCore::TriangleRecord> triangles;
        LumivexCore::float4 eye, target, up;
        float fieldOfView; // vertical, degrees
    };

    // A triangle of the given corners without a texture (texture id -1 in
    // every corner: white for the two-level kind, like the other kinds).
    LumivexCore::TriangleRecord UntexturedTriangle(LumivexCore::float4 p0, LumivexCore::float4 p1,
                                                   LumivexCore::float4 p2);

    // A bumpy sphere on a tiled floor among scattered small triangles, about
    // 5,800 triangles: shared edges, overlaps, thin and large triangles.
    TraceScene GeneratedScene();

    // Triangles that no ray can hit, scattered through the generated scene's
    // view: zero-area ones (a repeated corner, three corners on a line, three
    // equal corners) and slivers whose width is far below float precision, so
    // that their transforms are not finite or overflow.
    std::vector<LumivexCore::TriangleRecord> DegenerateTriangles(int count, unsigned seed);

    // A closed sphere of the given radius around the origin: an icosahedron
    // whose faces are split into four `levels` times (20 * 4^levels
    // triangles), every corner shared by five or six triangles.
    std::vector<LumivexCore::TriangleRecord> Icosphere(float radius, int levels);

    // Path of a file under the shared scene folders (LUMIVEX_SCENE_DIRS), or
    // an empty string when none has it.
    std::string FindSceneFile(const std::string& relativePath);

    // A model read with Assimp, with its camera; empty triangles when the file
    // is missing or unreadable.
    TraceScene ModelScene(const std::string& path, LumivexCore::float4 eye, LumivexCore::float4 target,
                          float fieldOfView);
}
