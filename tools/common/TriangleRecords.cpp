/*
 * Packs each loaded triangle into a fixed-size run of floats arranged as fifteen slots of four.
 * ToTriangleRecords starts from a zeroed array and fills in positions, normals and texture data,
 * mapping each material to a texture id on the way.
 */
#include "tools/common/TriangleRecords.h"

#include <cstring>

namespace LumivexTools
{
    namespace
    {
        void Put(float* slot, const Vec3& v, float w)
        {
            slot[0] = v.x;
            slot[1] = v.y;
            slot[2] = v.z;
            slot[3] = w;
        }
    }

    std::vector<float> ToTriangleRecords(const LoadedModel& model, const std::vector<int>& textureIds)
    {
        std::vector<float> records(model.triangles.size() * kFloatsPerTriangleRecord, 0.0f);
        for (std::size_t t = 0; t < model.triangles.size(); ++t)
        {
            const LoadedTriangle& triangle = model.triangles[t];
            float* record = records.data() + t * kFloatsPerTriangleRecord;
            const std::size_t material = static_cast<std::size_t>(triangle.material);
            // An index past the end counts as untextured; a negative one also lands here, since
            // the cast makes it huge.
            const int textureId = material < textureIds.size() ? textureIds[material] : -1;
            for (int c = 0; c < 3; ++c)
            {
                Put(record + 4 * c, triangle.positions[c], 1.0f);
                // Normals take slots 3 to 5: corner 1 starts at float 16.
                Put(record + 4 * (3 + c), triangle.normals[c], 0.0f);
                // Tangent frames (slots 6 to 11) stay zero: nothing shades with them yet.
                float* uv = record + 4 * (12 + c);
                // Slots 12 to 14 start at floats 48, 52 and 56.
                uv[0] = triangle.uvs[2 * c];
                uv[1] = triangle.uvs[2 * c + 1];
                std::memcpy(&uv[2], &textureId, sizeof textureId); // an int in the float's place
                uv[3] = 0.0f;
            }
        }
        return records;
    }
}
