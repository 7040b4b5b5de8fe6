#pragma once

// How the scale benchmark puts its generated mesh into our scene, and how a
// hit (node, triangle within it) leads back to the mesh's triangle:
//   Pieces  consecutive nodes of 250,000 triangles, placed as they are (the
//           single-tree kinds trace the triangles as stored);
//   OneNode one node of every triangle and one instance of it;
//   Tiles   the field cut into square tiles of about 100 triangles, as a
//           terrain is streamed: each tile a node of its own in coordinates
//           about its corner and one instance translating it there, so 10M
//           triangles give some 100,000 nodes and instances.

#include "bench/lumivex-bench/EmbreeReference.h"

#include <cstddef>
#include <cstdint>

namespace Lumivex
{
    class Scene;
}

namespace LumivexScale
{
    enum class SceneShape
    {
        Pieces,
        OneNode,
        Tiles
    };

    class ScenePlacement
    {
    public:
        // Fills scene with the mesh, which MakeHeightField made.
        ScenePlacement(SceneShape shape, const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene);

        // The mesh's triangle that a hit of triangle within node names.
        std::size_t MeshTriangle(int node, int triangle) const;

        static constexpr std::size_t kPieceTriangles = 250000;
        static constexpr uint32_t kTileCells = 7; // 7 x 7 cells: 98 triangles

    private:
        void FillPieces(const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene);
        void FillOneNode(const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene);
        void FillTiles(const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene);

        SceneShape mShape;
        uint32_t mCells;        // grid cells along each side of the field
        uint32_t mTilesPerSide; // Tiles: ceil(cells / kTileCells)
    };
}
