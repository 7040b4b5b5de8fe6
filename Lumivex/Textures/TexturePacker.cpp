/*
 * Finds room for a texture by walking a tree of rectangles depth first and splitting the first
 * free leaf that is large enough. A load settles the id, reserves a leaf, writes the pixels to the
 * atlas image and to the tiled host copy, then uploads the rectangle table with the tiles. Only
 * after these writes is the leaf marked as taken and the id recorded, so an exception on the way
 * can be undone by removing one split and restoring one rectangle.
 */
#include "Lumivex/Textures/TexturePacker.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Textures/AtlasImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        std::unique_ptr<TexturePacker::Node> MakeLeaf(int x0, int y0, int x1, int y1)
        {
            auto node = std::make_unique<TexturePacker::Node>();
            node->x0 = x0;
            node->y0 = y0;
            node->x1 = x1;
            node->y1 = y1;
            return node;
        }

        // 2: both sides match, 1: exactly one matches, 0: neither.
        int FitKind(const TexturePacker::Node& node, int w, int h)
        {
            const int dw = node.x1 - node.x0;
            const int dh = node.y1 - node.y0;
            return (w == dw ? 1 : 0) + (h == dh ? 1 : 0);
        }

        bool Fits(const TexturePacker::Node& node, int w, int h)
        {
            return node.x1 - node.x0 >= w && node.y1 - node.y0 >= h;
        }
    }

    TexturePacker::TexturePacker(Context* context, int atlasWidth, int atlasHeight, int maxTextures, AtlasImage* atlas)
        : mContext(context), mRectangles(size_t(maxTextures), float4{0, 0, 0, 0}), mMaxTextures(maxTextures),
          mRoot(MakeLeaf(0, 0, atlasWidth, atlasHeight)), mAtlas(atlas)
    {
        // The buffer exists from construction on, holding zero rectangles and a header of zero
        // size until a texture is loaded.
        UploadTable();
    }

    void TexturePacker::UploadTable()
    {
        const size_t rectangleBytes = mRectangles.size() * sizeof(float4);
        const TexelTilesHeader header = mTiles.Header();
        const std::vector<uint32_t>& texels = mTiles.Texels();
        const size_t bytes = rectangleBytes + sizeof(header) + texels.size() * sizeof(uint32_t);
        // This is a second handle to the current buffer. The member changes only after the writes
        // have succeeded, so an exception leaves the old buffer and its size in place.
        cl::Buffer buffer = mRectangleBuffer;
        if (bytes > mRectangleBufferBytes)
            buffer = cl::Buffer(mContext->GetContext(), CL_MEM_READ_WRITE, bytes);
        // The rectangles last: when an earlier write fails, the device's table
        // still agrees with the one the caller restores.
        cl::CommandQueue& queue = mContext->GetQueue();
        // Before the first load there are no texels, and data() of an empty vector may be null, so
        // this write is skipped.
        if (!texels.empty())
            queue.enqueueWriteBuffer(buffer, CL_TRUE, rectangleBytes + sizeof(header),
                                     texels.size() * sizeof(uint32_t), texels.data());
        queue.enqueueWriteBuffer(buffer, CL_TRUE, rectangleBytes, sizeof(header), &header);
        queue.enqueueWriteBuffer(buffer, CL_TRUE, 0, rectangleBytes, mRectangles.data());
        mRectangleBuffer = buffer;
        mRectangleBufferBytes = std::max(mRectangleBufferBytes, bytes);
    }

    TexturePacker::Node* TexturePacker::Insert(Node* node, int w, int h)
    {
        // The split leaf is not reported here, so callers of Insert cannot undo it. The returned
        // leaf also stays free until its textureId is set, and an equal request would get it
        // again.
        Node* split = nullptr;
        return InsertLeaf(node, w, h, split);
    }

    TexturePacker::Node* TexturePacker::InsertLeaf(Node* node, int w, int h, Node*& split)
    {
        if (node->textureId >= 0)
            return nullptr;
        if (node->childCount > 0)
        {
            // Children are tried in index order and the first success wins; this is a first fit,
            // not a search for the tightest leaf.
            for (int i = 0; i < node->childCount; ++i)
                if (Node* placed = InsertLeaf(node->children[i].get(), w, h, split))
                    return placed;
            return nullptr;
        }
        if (!Fits(*node, w, h))
            return nullptr;
        const int kind = FitKind(*node, w, h);
        if (kind == 2)
            return node;

        // At most one leaf is split per call, because the child returned below has exactly the
        // requested size. That makes this one pointer enough to undo the insertion.
        split = node;
        const int x0 = node->x0, y0 = node->y0, x1 = node->x1, y1 = node->y1;
        if (kind == 1)
        {
            // One side matches: cut off the texture along the other.
            if (w == x1 - x0)
            {
                node->children[0] = MakeLeaf(x0, y0, x1, y0 + h);
                node->children[1] = MakeLeaf(x0, y0 + h, x1, y1);
            }
            else
            {
                node->children[0] = MakeLeaf(x0, y0, x0 + w, y1);
                node->children[1] = MakeLeaf(x0 + w, y0, x1, y1);
            }
            node->childCount = 2;
            return node->children[0].get();
        }

        // Neither matches: the exact rectangle, then the two remainders; the
        // larger free strip keeps its full length.
        node->children[0] = MakeLeaf(x0, y0, x0 + w, y0 + h);
        // A 30 x 20 texture in a free 100 x 60 leaf leaves 70 * 20 = 1400 on the right and 40 * 30
        // = 1200 below. The right strip then gets the full height of 60 and the lower one only the
        // texture's width. On a tie the lower strip keeps the full width.
        const uint32_t rightArea = uint32_t(x1 - x0 - w) * uint32_t(h);
        const uint32_t belowArea = uint32_t(y1 - y0 - h) * uint32_t(w);
        if (rightArea > belowArea)
        {
            node->children[1] = MakeLeaf(x0, y0 + h, x0 + w, y1);
            node->children[2] = MakeLeaf(x0 + w, y0, x1, y1);
        }
        else
        {
            node->children[1] = MakeLeaf(x0, y0 + h, x1, y1);
            node->children[2] = MakeLeaf(x0 + w, y0, x1, y0 + h);
        }
        node->childCount = 3;
        return node->children[0].get();
    }

    int TexturePacker::LowestFreeId() const
    {
        // Ids below mNextId are all taken, since only automatic loads advance it and placements
        // are never removed. Ids given explicitly further up are stepped over: with mNextId = 2
        // and ids 2 and 3 loaded, the result is 4.
        int id = mNextId;
        while (mPlacements.count(id) != 0)
            ++id;
        return id;
    }

    int TexturePacker::LoadTexture(int width, int height, const unsigned char* pixels, int textureId)
    {
        // The new size and pixels are ignored for a loaded id. The request value -1 cannot match
        // here, as negative ids are refused below.
        if (mPlacements.count(textureId) != 0)
            return textureId;

        // The id is settled before the tree is touched, so a refused id changes nothing.
        const int id = textureId == -1 ? LowestFreeId() : textureId;
        if (id < 0 || id >= mMaxTextures)
            throw std::out_of_range("TextureManager::LoadTexture: texture id " + std::to_string(id) +
                                    (textureId == -1 ? " (the next free id)" : "") + " is outside 0 .. " +
                                    std::to_string(mMaxTextures - 1) + " (maxTextures " +
                                    std::to_string(mMaxTextures) + ")");

        // Stays null when an existing leaf fits exactly; a failure then has no split to take back.
        Node* split = nullptr;
        Node* node = InsertLeaf(mRoot.get(), width, height, split);
        if (node == nullptr)
            return -1;

        // The placement is kept only once the pixels and the rectangle are on
        // the device: a failed write takes back the split and leaves the id free.
        float4& rectangle = mRectangles[size_t(id)];
        const float4 previous = rectangle;
        try
        {
            mAtlas->WriteRegion(node->x0, node->y0, node->x1, node->y1, pixels);
            // The tiles hold whatever the atlas holds, also if the table's
            // upload then fails.
            mTiles.Write(node->x0, node->y0, node->x1, node->y1, pixels);
            // The root spans the whole atlas. In an 8192 x 8192 atlas, a 1024 x 512 texture at
            // (2048, 0) gets (0.25, 0, 0.125, 0.0625).
            const float atlasWidth = float(mRoot->x1 - mRoot->x0);
            const float atlasHeight = float(mRoot->y1 - mRoot->y0);
            rectangle = {node->x0 / atlasWidth, node->y0 / atlasHeight, (node->x1 - node->x0) / atlasWidth,
                         (node->y1 - node->y0) / atlasHeight};
            UploadTable();
        }
        catch (...)
        {
            rectangle = previous;
            if (split != nullptr)
            {
                // The children were made by this call and hold no placement, so deleting them
                // leaves no dangling pointer in mPlacements. It does invalidate node, which is not
                // used again before the rethrow.
                for (std::unique_ptr<Node>& child : split->children)
                    child.reset();
                split->childCount = 0;
            }
            throw;
        }
        if (textureId == -1)
            mNextId = id + 1;
        // From here on the search passes over this leaf. The stored pointer stays valid because a
        // taken leaf is neither split nor deleted while the packer lives.
        node->textureId = id;
        mPlacements[id] = node;

        ConsolePrintf("Packing %d %d %d %d\n", node->x0, node->y0, node->x1, node->y1);
        ConsolePrintf("\t%f %f %f %f\n", rectangle.x, rectangle.y, rectangle.z, rectangle.w);
        return id;
    }
}
