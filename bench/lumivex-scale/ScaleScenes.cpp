/*
 * Copies the generated mesh into a Lumivex scene as one node, as large consecutive pieces or as
 * small instanced tiles, and maps hits back to the mesh. The constructor works out the grid size
 * from the triangle count and then runs the fill for the chosen shape. MeshTriangle undoes that
 * fill with arithmetic alone, so the order in which nodes are created and triangles written must
 * stay in step with it.
 */
#include "bench/lumivex-scale/ScaleScenes.h"

#include "Lumivex/Lumivex.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace LumivexScale
{
    namespace
    {
        // 240 bytes, of which WritePositions fills the first 12 floats: x, y, z and 1 for each of
        // the three corners.
        constexpr std::size_t kRecordFloats = 60; // one TriangleRecord

        // The positions of the mesh's triangle into a zeroed record, less offset in x and z.
        void WritePositions(const LumivexBench::IndexedMesh& mesh, std::size_t triangle, float offsetX, float offsetZ,
                            float* record)
        {
            for (int c = 0; c < 3; ++c)
            {
                const float* v = &mesh.vertices[3 * std::size_t(mesh.indices[3 * triangle + std::size_t(c)])];
                float* position = record + 4 * c;
                position[0] = v[0] - offsetX, position[1] = v[1], position[2] = v[2] - offsetZ, position[3] = 1.0f;
            }
        }

        // Creates a static node for the given triangles and hands over their records. Without kept
        // the Node object is destroyed on return; callers that go on to make an instance ask to
        // keep it.
        void SetNode(Lumivex::Scene& scene, const std::vector<float>& records, std::size_t triangles,
                     std::unique_ptr<Lumivex::Node>* kept = nullptr)
        {
            std::unique_ptr<Lumivex::Node> node(scene.CreateNode(int(3 * triangles), Lumivex::Node::Static));
            node->SetData(const_cast<float*>(records.data()), int(3 * triangles));
            if (kept)
                *kept = std::move(node);
        }
    }

    // Inverts MakeHeightField's 2 * cells * cells: 999,698 triangles give 707 cells. The tile
    // count rounds up, so 2236 cells make 320 tiles a side, the last one 3 cells wide.
    ScenePlacement::ScenePlacement(SceneShape shape, const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene)
        : mShape(shape), mCells(uint32_t(std::lround(std::sqrt(double(mesh.TriangleCount()) / 2.0)))),
          mTilesPerSide((mCells + kTileCells - 1) / kTileCells)
    {
        switch (shape)
        {
        case SceneShape::Pieces: FillPieces(mesh, scene); break;
        case SceneShape::OneNode: FillOneNode(mesh, scene); break;
        case SceneShape::Tiles: FillTiles(mesh, scene); break;
        }
    }

    // The caller never holds more than one piece's records besides the scene.
    void ScenePlacement::FillPieces(const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene)
    {
        const std::size_t count = mesh.TriangleCount();
        std::vector<float> records;
        for (std::size_t first = 0; first < count; first += kPieceTriangles)
        {
            // The last piece takes what is left: 999,698 triangles make three full nodes and one
            // of 249,698.
            const std::size_t n = std::min(kPieceTriangles, count - first);
            // assign also clears what the previous piece left behind, since WritePositions touches
            // only part of a record.
            records.assign(kRecordFloats * n, 0.0f);
            for (std::size_t t = 0; t < n; ++t)
                WritePositions(mesh, first + t, 0.0f, 0.0f, &records[kRecordFloats * t]);
            SetNode(scene, records, n);
        }
    }

    // One node takes its records in one SetData: the caller's copy of every
    // triangle goes once the scene has them.
    void ScenePlacement::FillOneNode(const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene)
    {
        const std::size_t count = mesh.TriangleCount();
        // Declared outside the block so that the node outlives the records and can still be
        // instanced.
        std::unique_ptr<Lumivex::Node> node;
        {
            std::vector<float> records(kRecordFloats * count, 0.0f);
            for (std::size_t t = 0; t < count; ++t)
                WritePositions(mesh, t, 0.0f, 0.0f, &records[kRecordFloats * t]);
            SetNode(scene, records, count, &node);
        }
        Lumivex::Instance instance(&scene, node.get());
    }

    void ScenePlacement::FillTiles(const LumivexBench::IndexedMesh& mesh, Lumivex::Scene& scene)
    {
        std::vector<float> records;
        for (uint32_t tz = 0; tz < mTilesPerSide; ++tz)
            for (uint32_t tx = 0; tx < mTilesPerSide; ++tx)
            {
                const uint32_t i0 = tx * kTileCells, j0 = tz * kTileCells;
                // Tiles at the far edges are cut down to the cells that remain.
                const uint32_t w = std::min(kTileCells, mCells - i0), h = std::min(kTileCells, mCells - j0);
                const float x0 = float(i0) / float(mCells), z0 = float(j0) / float(mCells);
                const std::size_t n = 2 * std::size_t(w) * h;
                records.assign(kRecordFloats * n, 0.0f);
                // Filling goes through MeshTriangle too, so the lookup of a hit can't disagree
                // with what was stored. It needs tiles numbered row by row, as these loops create
                // them.
                for (std::size_t t = 0; t < n; ++t)
                    WritePositions(mesh, MeshTriangle(int(tz * mTilesPerSide + tx), int(t)), x0, z0,
                                   &records[kRecordFloats * t]);
                std::unique_ptr<Lumivex::Node> node;
                SetNode(scene, records, n, &node);
                Lumivex::Instance instance(&scene, node.get());
                // The translation sits in the last four elements and adds back the x0 and z0 taken
                // off the positions; heights are left as they are.
                float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x0, 0, z0, 1};
                instance.SetTransformation(placement);
            }
    }

    // For Tiles with 707 cells (101 tiles a side), node 102 is tile (1, 1), which starts at cell
    // (7, 7). Its triangle 17 is the second one of cell 8, one row down and one column in, so grid
    // cell (8, 8) and mesh triangle 2 * (8 * 707 + 8) + 1 = 11,329.
    std::size_t ScenePlacement::MeshTriangle(int node, int triangle) const
    {
        switch (mShape)
        {
        case SceneShape::Pieces: return std::size_t(node) * kPieceTriangles + std::size_t(triangle);
        case SceneShape::OneNode: return std::size_t(triangle);
        case SceneShape::Tiles: break;
        }
        const uint32_t tx = uint32_t(node) % mTilesPerSide, tz = uint32_t(node) / mTilesPerSide;
        const uint32_t i0 = tx * kTileCells, j0 = tz * kTileCells;
        // Rows within a tile are as long as the tile is wide, so a narrower edge tile needs its
        // own width here.
        const uint32_t w = std::min(kTileCells, mCells - i0);
        const uint32_t cell = uint32_t(triangle) / 2;
        const std::size_t i = i0 + cell % w, j = j0 + cell / w;
        return 2 * (j * mCells + i) + uint32_t(triangle) % 2;
    }
}
