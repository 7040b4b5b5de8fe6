// Shading: the colour of each hit, the same for every kind: with the face
// normal and a white texture, every kind gives the same image.

// Colour of a pixel whose ray hits nothing.
#define BACKGROUND_COLOUR ((float4)(0.08f, 0.09f, 0.12f, 1.0f))
#define WHITE ((float4)(1.0f, 1.0f, 1.0f, 1.0f))

// Shading, shared by every kind and done for all lanes of a packet at once: a
// two-sided surface of colour albedo under a sky/ground ambient, one warm key
// light and a headlight along the ray. (nx, ny, nz) is each lane's
// world-space unit normal; the packet holds the world rays.
typedef struct
{
    LaneFloat r, g, b;
} LaneColour;

LaneColour ShadeLanes(const Packet* p, LaneFloat nx, LaneFloat ny, LaneFloat nz, LaneColour albedo)
{
    // Face the viewer
    const LaneInt away = nx * p->dx + ny * p->dy + nz * p->dz > 0.0f;
    nx = select(nx, -nx, away);
    ny = select(ny, -ny, away);
    nz = select(nz, -nz, away);

    // Sky (0.22, 0.25, 0.30) above, ground (0.14, 0.12, 0.10) below
    const LaneFloat up = 0.5f + 0.5f * ny;
    // Key light along normalised (2, 4, 3)
    const LaneFloat key = LANE_MAX(nx * 0.37139068f + ny * 0.74278136f + nz * 0.55708601f, (LaneFloat)(0.0f));
    const LaneFloat headlight = -0.30f * (nx * p->dx + ny * p->dy + nz * p->dz);

    LaneColour colour;
    colour.r = albedo.r * ((0.14f + 0.08f * up) + 0.45f * key + headlight);
    colour.g = albedo.g * ((0.12f + 0.13f * up) + 0.41f * key + headlight);
    colour.b = albedo.b * ((0.10f + 0.20f * up) + 0.34f * key + headlight);
    return colour;
}

// The colour under the caller's lights, for a count above 0 (Lighting.cl).
void LightLanes(int kind, const SearchRecords* records, __global const Ray* rays, int count, const Packet* p,
                const PacketHit* hit, LaneInt hitLanes, LaneFloat nx, LaneFloat ny, LaneFloat nz, LaneFloat gx,
                LaneFloat gy, LaneFloat gz, LaneColour albedo, LaneColour* colour);
int FrameLightCount(__global const Ray* rays);

// Writes the lanes' colours to their pixels, the background for lanes
// without a hit; lanes without a pixel write nothing.
void WriteLanes(__global float4* pixels, LaneInt pixelLanes, LaneInt hitLanes, LaneColour colour)
{
    int pixel[PACKET_LANES];
    float r[PACKET_LANES], g[PACKET_LANES], b[PACKET_LANES];
    STORE_LANES(pixelLanes, pixel);
    STORE_LANES(select((LaneFloat)(BACKGROUND_COLOUR.x), colour.r, hitLanes), r);
    STORE_LANES(select((LaneFloat)(BACKGROUND_COLOUR.y), colour.g, hitLanes), g);
    STORE_LANES(select((LaneFloat)(BACKGROUND_COLOUR.z), colour.b, hitLanes), b);
    for (int lane = 0; lane < PACKET_LANES; ++lane)
        if (pixel[lane] >= 0)
            pixels[pixel[lane]] = (float4)(r[lane], g[lane], b[lane], 1.0f);
}

// Unit normals of the hit triangles' planes (row 2 of W is orthogonal to the
// plane, on the side of (p0 - p2) x (p1 - p2)), in the space the triangles
// were tested in, from the rows the triangle test kept with each hit: reading
// them again from the transforms missed the cache, as the leaves' triangles
// come from their entry tests. Lanes without a hit get (0, 1, 0).
void HitFaceNormals(const PacketHit* hit, LaneFloat* nx, LaneFloat* ny, LaneFloat* nz)
{
    const LaneFloat scale = rsqrt(hit->px * hit->px + hit->py * hit->py + hit->pz * hit->pz);
    *nx = hit->px * scale, *ny = hit->py * scale, *nz = hit->pz * scale;
}

// Writes the colour of every lane with a pixel for the untextured kinds: the
// face normal of the hit triangle and a white texture, or the background on a
// miss.
// With the frame's lights (the rays carry them), lit by them and shadowed
// through the kind's own search.
void ShadeFaceWhite(int kind, const SearchRecords* records, __global const Ray* rays, __global float4* pixels,
                    const Packet* p, LaneInt pixelLanes, const PacketHit* hit)
{
    const LaneInt hitLanes = hit->triangle >= 0;
    LaneFloat nx, ny, nz;
    HitFaceNormals(hit, &nx, &ny, &nz);
    const LaneColour white = {(LaneFloat)(1.0f), (LaneFloat)(1.0f), (LaneFloat)(1.0f)};
    const int lights = FrameLightCount(rays);
    if (lights == 0)
        WriteLanes(pixels, pixelLanes, hitLanes, ShadeLanes(p, nx, ny, nz, white));
    else
    {
        LaneColour colour = white;
        if (ANY_LANE(hitLanes))
            LightLanes(kind, records, rays, lights, p, hit, hitLanes, nx, ny, nz, nx, ny, nz, white, &colour);
        WriteLanes(pixels, pixelLanes, hitLanes, colour);
    }
}

// The atlas texel (x, y), from the tiled copy of the atlas's written area that
// follows the rectangle table (TexelTilesHeader, then the texels; layout in
// Lumivex/Textures/AtlasTiles.h). White outside that area, as the atlas is,
// and for x < 0 (a lane without a texture). The same value as read_imagef
// of the atlas gives: plain loads cost less than the device's generic image
// read, and the tiles keep a surface's neighbouring texels in one cache line.
float4 TexelFromTiles(__global const float4* tiles, int x, int y);

// Where texel (x, y) lies among the tiled texels, -1 where it is white.
int TexelSlot(__global const float4* tiles, int x, int y)
{
    const TexelTilesHeader header = *(__global const TexelTilesHeader*)tiles;
    if (x < 0 || y < 0 || x >= header.width || y >= header.height)
        return -1;
    const int superTile = (y >> 5) * header.superTilesWide + (x >> 5);
    const int block = ((y >> 2) & 7) * 8 + ((x >> 2) & 7);
    return (superTile * 64 + block) * 16 + (y & 3) * 4 + (x & 3);
}

__global const uchar4* TiledTexels(__global const float4* tiles)
{
    return (__global const uchar4*)(tiles + 1);
}

// The texel at slot (TexelSlot), white for -1.
float4 TexelAt(__global const float4* tiles, int slot)
{
    if (slot < 0)
        return WHITE;
    return convert_float4(TiledTexels(tiles)[slot]) * (1.0f / 255.0f);
}

float4 TexelFromTiles(__global const float4* tiles, int x, int y)
{
    return TexelAt(tiles, TexelSlot(tiles, x, y));
}

// Asks for the cache line of texel slot (TexelSlot) early.
void FetchTexelEarly(__global const float4* tiles, int slot)
{
    if (slot >= 0)
        PREFETCH_LINE(TiledTexels(tiles) + slot);
}

// The lanes' texels at their slots, white where -1.
LaneColour LaneTexels(__global const float4* tiles, const int* slots)
{
    float r[PACKET_LANES], g[PACKET_LANES], b[PACKET_LANES];
    for (int lane = 0; lane < PACKET_LANES; ++lane)
    {
        const float4 texel = TexelAt(tiles, slots[lane]);
        r[lane] = texel.x, g[lane] = texel.y, b[lane] = texel.z;
    }
    const LaneColour colour = {LOAD_LANES(r), LOAD_LANES(g), LOAD_LANES(b)};
    return colour;
}

// What the two-level kind's shading reads besides the hits: the instances
// (their world-to-node matrices), the triangles as the caller gave them
// (normals, texture coordinates), and the atlas: the rectangle table of
// textureCount entries followed by the tiled texels, and the atlas's size.
typedef struct
{
    __global const InstanceRecord* instances;
    __global const TriangleRecord* triangles;
    __global const float4* rectangles;
    int textureCount;
    int2 atlasSize;
} ShadingRecords;

// Writes the colour of every lane with a pixel, in passes over the lanes:
// gathering what the hits' records and instances hold, then asking for their
// atlas texels, then the interpolation, the normals' carriage to world space
// and the lighting, for all lanes at once, and last reading the texels. The
// records' lines were asked for when the search took their triangles
// (FetchShadingEarly); texels are rarely in the cache (the atlas is read
// without mipmaps), and asked for in a pass of their own the lanes' misses
// overlap each other and the work before the texels are read, instead of
// stalling the shading lane after lane. The texture of a hit is white for a texture id outside the table
// (negative, or at or past textureCount: triangle data is not checked on the
// host) and for an id never loaded (its rectangle has no size). Out of line, like the traversals, so that its arrays are not copied
// per work-item.
//
// With the frame's lights (the rays carry them), lit by them and shadowed
// through the two-level search of records; lanes whose instance is emissive
// are drawn at their texel times its emission, unlit.
KEEP_APART void ShadeTwoLevelHits(const ShadingRecords shading, const SearchRecords* records,
                                  __global const Ray* rays, __global float4* pixels, const Packet* world,
                                  LaneInt pixelLanes, const PacketHit* hit, LaneInt hitInstance)
{
    const int textureCount = shading.textureCount;
    const LaneInt hitLanes = hit->triangle >= 0;
    if (!ANY_LANE(hitLanes))
    {
        const LaneColour none = {(LaneFloat)(0.0f), (LaneFloat)(0.0f), (LaneFloat)(0.0f)};
        WriteLanes(pixels, pixelLanes, hitLanes, none);
        return;
    }
    // Per lane: the corners' normals (n0..n2) and texture coordinates (t0..t2)
    // and the texture's atlas rectangle (r: u offset, v offset, u scale, v
    // scale) where the lane has a texture. A lane without a hit reads another
    // lane's record or that of triangle 0 (it exists, since another lane hit)
    // and writes the background.
    const LaneInt every = (LaneInt)(-1);
    LaneFloat n0x, n0y, n0z, n1x, n1y, n1z, n2x, n2y, n2z, t0u, t0v, t1u, t1v, t2u, t2v;
    LaneInt textureId;
    // Where a large triangle covers the whole packet its record is read once
    const int firstTriangle = max(FIRST_LANE(hit->triangle), 0);
    if (!ANY_LANE(hitLanes & (hit->triangle != firstTriangle)))
    {
        __global const TriangleRecord* one = shading.triangles + firstTriangle;
        const float4 n0 = one->normals[0], n1 = one->normals[1], n2 = one->normals[2];
        const float4 c0 = one->texcoords[0], c1 = one->texcoords[1], c2 = one->texcoords[2];
        n0x = n0.x, n0y = n0.y, n0z = n0.z, n1x = n1.x, n1y = n1.y, n1z = n1.z;
        n2x = n2.x, n2y = n2.y, n2z = n2.z;
        t0u = c0.x, t0v = c0.y, t1u = c1.x, t1v = c1.y, t2u = c2.x, t2v = c2.y;
        textureId = as_int(c0.z);
    }
    else
    {
        __global const TriangleRecord* first = shading.triangles; // the fields of record 0 are the bases
        const LaneInt record = max(hit->triangle, 0) * (LaneInt)(sizeof(TriangleRecord) / 8);
        n0x = GatherLanes(FIELD_WORD(first->normals[0], 0), record, every);
        n0y = GatherLanes(FIELD_WORD(first->normals[0], 1), record, every);
        n0z = GatherLanes(FIELD_WORD(first->normals[0], 2), record, every);
        n1x = GatherLanes(FIELD_WORD(first->normals[1], 0), record, every);
        n1y = GatherLanes(FIELD_WORD(first->normals[1], 1), record, every);
        n1z = GatherLanes(FIELD_WORD(first->normals[1], 2), record, every);
        n2x = GatherLanes(FIELD_WORD(first->normals[2], 0), record, every);
        n2y = GatherLanes(FIELD_WORD(first->normals[2], 1), record, every);
        n2z = GatherLanes(FIELD_WORD(first->normals[2], 2), record, every);
        t0u = GatherLanes(FIELD_WORD(first->texcoords[0], 0), record, every);
        t0v = GatherLanes(FIELD_WORD(first->texcoords[0], 1), record, every);
        t1u = GatherLanes(FIELD_WORD(first->texcoords[1], 0), record, every);
        t1v = GatherLanes(FIELD_WORD(first->texcoords[1], 1), record, every);
        t2u = GatherLanes(FIELD_WORD(first->texcoords[2], 0), record, every);
        t2v = GatherLanes(FIELD_WORD(first->texcoords[2], 1), record, every);
        textureId = AS_LANE_INT(GatherLanes(FIELD_WORD(first->texcoords[0], 2), record, every));
    }
    const LaneInt inTable = hitLanes & (textureId >= 0) & (textureId < textureCount);
    LaneFloat rx, ry, rz, rw;
    // and where the lanes share a texture (those without one use none of it),
    // its rectangle is read once
    const int firstId = FIRST_LANE(textureId);
    if (!ANY_LANE(inTable & (textureId != firstId)))
    {
        const float4 one = firstId >= 0 && firstId < textureCount ? shading.rectangles[firstId] : (float4)(0.0f);
        rx = one.x, ry = one.y, rz = one.z, rw = one.w;
    }
    else
    {
        __global const float* rectangles = (__global const float*)shading.rectangles;
        const LaneInt rectangle = textureId * 2; // float4 entries
        rx = GatherLanes(rectangles, rectangle, inTable), ry = GatherLanes(rectangles + 1, rectangle, inTable);
        rz = GatherLanes(rectangles + 2, rectangle, inTable), rw = GatherLanes(rectangles + 3, rectangle, inTable);
    }
    // An id never loaded has a rectangle of no size
    const LaneInt texturedLanes = inTable & (rz > 0.0f);
    // Most packets lie inside one instance: its matrix and emission are then
    // read once for all lanes instead of gathered lane by lane (lanes without
    // a hit write the background, whatever they read)
    const int firstInstance = max(FIRST_LANE(hitInstance), 0);
    const bool oneInstance = !ANY_LANE(hitLanes & (hitInstance != firstInstance));
    LaneFloat m0x, m0y, m0z, m1x, m1y, m1z, m2x, m2y, m2z, glow;
    if (oneInstance)
    {
        __global const InstanceRecord* placed = shading.instances + firstInstance;
        const float4 m0 = placed->worldToNode[0], m1 = placed->worldToNode[1], m2 = placed->worldToNode[2];
        m0x = m0.x, m0y = m0.y, m0z = m0.z;
        m1x = m1.x, m1y = m1.y, m1z = m1.z;
        m2x = m2.x, m2y = m2.y, m2z = m2.z;
        glow = placed->emission;
    }
    else
    {
        __global const InstanceRecord* first = shading.instances; // the fields of record 0 are the bases
        const LaneInt instance = max(hitInstance, 0) * (LaneInt)(sizeof(InstanceRecord) / 8);
        m0x = GatherLanes(FIELD_WORD(first->worldToNode[0], 0), instance, every);
        m0y = GatherLanes(FIELD_WORD(first->worldToNode[0], 1), instance, every);
        m0z = GatherLanes(FIELD_WORD(first->worldToNode[0], 2), instance, every);
        m1x = GatherLanes(FIELD_WORD(first->worldToNode[1], 0), instance, every);
        m1y = GatherLanes(FIELD_WORD(first->worldToNode[1], 1), instance, every);
        m1z = GatherLanes(FIELD_WORD(first->worldToNode[1], 2), instance, every);
        m2x = GatherLanes(FIELD_WORD(first->worldToNode[2], 0), instance, every);
        m2y = GatherLanes(FIELD_WORD(first->worldToNode[2], 1), instance, every);
        m2z = GatherLanes(FIELD_WORD(first->worldToNode[2], 2), instance, every);
        glow = GatherLanes(FIELD_WORD(first->emission, 0), instance, every);
    }
    const LaneFloat u = hit->u, v = hit->v, w = 1.0f - hit->u - hit->v;

    // Atlas texels: the coordinates wrap inside the texture's rectangle; the
    // nearest texel, clamped to the atlas (filtered reads cost several times
    // more on the CPU device)
    const int2 atlasSize = shading.atlasSize;
    const LaneFloat texU = u * t0u + v * t1u + w * t2u;
    const LaneFloat texV = u * t0v + v * t1v + w * t2v;
    const LaneFloat atlasU = (rx + (texU - floor(texU)) * rz) * (float)atlasSize.x;
    const LaneFloat atlasV = (ry + (texV - floor(texV)) * rw) * (float)atlasSize.y;
    int texelX[PACKET_LANES], texelY[PACKET_LANES];
    STORE_LANES(select((LaneInt)(-1), clamp(CONVERT_LANE_INT(floor(atlasU)), 0, atlasSize.x - 1), texturedLanes),
                texelX);
    STORE_LANES(clamp(CONVERT_LANE_INT(floor(atlasV)), 0, atlasSize.y - 1), texelY);
    // The texels are asked for here and read once the normals are carried
    // and, with lights, the shadow rays traced: they are rarely in the cache,
    // and their misses were half of this function's time
    __global const float4* tiles = shading.rectangles + textureCount;
    int texel[PACKET_LANES];
    for (int lane = 0; lane < PACKET_LANES; ++lane)
    {
        texel[lane] = TexelSlot(tiles, texelX[lane], texelY[lane]);
        FetchTexelEarly(tiles, texel[lane]);
    }

    // The interpolated normal; the face normal where the record carries none
    LaneFloat nx = u * n0x + v * n1x + w * n2x;
    LaneFloat ny = u * n0y + v * n1y + w * n2y;
    LaneFloat nz = u * n0z + v * n1z + w * n2z;
    const LaneInt withoutNormal = hitLanes & !(nx * nx + ny * ny + nz * nz > 1e-20f);
    if (ANY_LANE(withoutNormal))
    {
        LaneFloat fx, fy, fz;
        HitFaceNormals(hit, &fx, &fy, &fz);
        nx = select(nx, fx, withoutNormal);
        ny = select(ny, fy, withoutNormal);
        nz = select(nz, fz, withoutNormal);
    }
    // carried to world space by the transpose of the instance's world-to-node
    // matrix (the inverse transpose of its transformation); renormalised only
    // where that changed its length, so that a unit normal under a rigid
    // placement shades exactly as the single-level kinds shade it
    LaneFloat wx = m0x * nx + m0y * ny + m0z * nz;
    LaneFloat wy = m1x * nx + m1y * ny + m1z * nz;
    LaneFloat wz = m2x * nx + m2y * ny + m2z * nz;
    const LaneFloat length2 = wx * wx + wy * wy + wz * wz;
    const LaneInt stretched = fabs(length2 - 1.0f) > 1e-6f;
    const LaneFloat scale = select((LaneFloat)(1.0f), rsqrt(length2), stretched);
    wx *= scale, wy *= scale, wz *= scale;

    const LaneInt emissive = glow > 0.0f;
    const int lights = FrameLightCount(rays);
    LaneColour colour, albedo;
    if (lights == 0)
    {
        albedo = LaneTexels(tiles, texel);
        colour = ShadeLanes(world, wx, wy, wz, albedo);
    }
    else
    {
        // The face normal carried to world space as the shading normal is
        LaneFloat fx, fy, fz;
        HitFaceNormals(hit, &fx, &fy, &fz);
        LaneFloat gx = m0x * fx + m0y * fy + m0z * fz;
        LaneFloat gy = m1x * fx + m1y * fy + m1z * fz;
        LaneFloat gz = m2x * fx + m2y * fy + m2z * fz;
        const LaneFloat faceScale = rsqrt(LANE_MAX(gx * gx + gy * gy + gz * gz, (LaneFloat)(1e-30f)));
        gx *= faceScale, gy *= faceScale, gz *= faceScale;
        // Lit in white, then times the texels: the same products as lit in
        // their colour
        const LaneColour white = {(LaneFloat)(1.0f), (LaneFloat)(1.0f), (LaneFloat)(1.0f)};
        LightLanes(SEARCH_TWO_LEVELS, records, rays, lights, world, hit, hitLanes & !emissive, wx, wy, wz, gx, gy,
                   gz, white, &colour);
        albedo = LaneTexels(tiles, texel);
        colour.r *= albedo.r, colour.g *= albedo.g, colour.b *= albedo.b;
    }
    if (ANY_LANE(emissive))
    {
        colour.r = select(colour.r, albedo.r * glow, emissive);
        colour.g = select(colour.g, albedo.g * glow, emissive);
        colour.b = select(colour.b, albedo.b * glow, emissive);
    }
    WriteLanes(pixels, pixelLanes, hitLanes, colour);
}
