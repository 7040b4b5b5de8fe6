#pragma once

// Places textures into the atlas with a guillotine binary-tree packer and
// publishes each placement as a normalised rectangle (u offset, v offset,
// u scale, v scale) in a device table indexed by texture id. Textures are never
// removed; an id never loaded keeps (0, 0, 0, 0), a rectangle of no size, which
// the two-level trace shades white (a loaded texture has at least one pixel).
//
// The same device buffer holds, after the maxTextures rectangles, a
// TexelTilesHeader and the texels of the atlas's written area in tiles
// (AtlasTiles), which the two-level trace reads instead of the image.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Math/Float4.h"
#include "Lumivex/Textures/AtlasTiles.h"

#include <map>
#include <memory>
#include <vector>

namespace LumivexCore
{
    class AtlasImage;

    class TexturePacker
    {
    public:
        struct Node
        {
            int x0, y0, x1, y1;    // covers x0 ≤ x < x1, y0 ≤ y < y1
            int textureId = -1;    // −1 while free or split
            int childCount = 0;    // 0 for a leaf, 2 or 3 after a split
            std::unique_ptr<Node> children[3];
        };

        TexturePacker(Context* context, int atlasWidth, int atlasHeight, int maxTextures, AtlasImage* atlas);

        // Places a w × h texture under textureId (−1: the lowest free id) and
        // returns the id, or −1 when it does not fit. An id already loaded is
        // returned unchanged. Ids outside 0 .. maxTextures − 1, given or chosen,
        // raise std::out_of_range before anything changes; a failed write of
        // the pixels or the rectangle raises cl::Error and changes nothing
        // either (the atlas pixels of the abandoned rectangle excepted).
        int LoadTexture(int width, int height, const unsigned char* pixels, int textureId);

        // The free leaf taking a w × h texture (splitting it), or null.
        Node* Insert(Node* node, int width, int height);

        AtlasImage* GetAtlas() const { return mAtlas; }
        // The rectangle table, then the texel tiles; replaced when the tiles grow.
        cl::Buffer& GetRectangleBuffer() { return mRectangleBuffer; }
        const AtlasTiles& GetTiles() const { return mTiles; }
        const Node& GetRoot() const { return *mRoot; }
        const float4& GetRectangle(int textureId) const { return mRectangles.at(size_t(textureId)); }
        int GetNextId() const { return mNextId; }
        int GetMaxTextures() const { return mMaxTextures; }

    private:
        // Insert, also naming the leaf it split (null when it split none).
        Node* InsertLeaf(Node* node, int width, int height, Node*& split);
        int LowestFreeId() const;
        // Writes the rectangle table, the tiles' header and the tiles, into a
        // larger buffer when they have outgrown the current one.
        void UploadTable();

        Context* mContext;
        std::vector<float4> mRectangles;
        cl::Buffer mRectangleBuffer;
        size_t mRectangleBufferBytes = 0;
        AtlasTiles mTiles;
        int mMaxTextures;
        std::unique_ptr<Node> mRoot;
        int mNextId = 0;
        std::map<int, Node*> mPlacements;
        AtlasImage* mAtlas;
    };
}
