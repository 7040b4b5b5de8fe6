// Lighting: the shading of hits under the caller's lights (Renderer::SetLights),
// with shadow rays traced through the same search as the camera's rays.
// Without lights the trace kernels shade as ShadeLanes (Shading.cl) does.

// The lights ride in the w words of the rays' differentials, which are free:
// word 2j in ray j's dDdx.w, word 2j + 1 in its dDdy.w; word 0 is the light
// count, light i the LightRecord in words 4 + 12i on (host side and why:
// Lumivex/Render/FrameLights.h).
#define FRAME_LIGHT_HEADER_WORDS 4
#define LIGHT_RECORD_WORDS 12

float FrameWord(__global const Ray* rays, int word)
{
    return (word & 1) ? rays[word >> 1].dDdy.w : rays[word >> 1].dDdx.w;
}

// The statistics build writes work counts in place of colours, so it shades
// nothing and traces no shadow rays.
int FrameLightCount(__global const Ray* rays)
{
#ifdef LUMIVEX_STATISTICS
    return 0;
#else
    return (int)FrameWord(rays, 0);
#endif
}

LightRecord FrameLight(__global const Ray* rays, int light)
{
    float words[LIGHT_RECORD_WORDS];
    const int first = FRAME_LIGHT_HEADER_WORDS + LIGHT_RECORD_WORDS * light;
    for (int k = 0; k < LIGHT_RECORD_WORDS; ++k)
        words[k] = FrameWord(rays, first + k);
    LightRecord record;
    record.position = vload4(0, words);
    record.direction = vload4(1, words);
    record.colour = vload4(2, words);
    return record;
}

// The search of a packet by kind (Launches.cl).
void SearchPacket(int kind, const SearchRecords* records, const Packet* p, PacketHit* hit, LaneInt* hitInstance,
                  LaneInt mask, int anyHit);

// Whether each lane of mask sees nothing between its origin and far along
// (dx, dy, dz): a shadow search, which stops at the first hit and passes
// through emissive instances (SHADOW_SEARCH, TwoLevel.cl). Lanes outside
// mask answer 0.
__attribute__((always_inline)) LaneInt Unoccluded(int kind, const SearchRecords* records, LaneFloat ox, LaneFloat oy,
                                                  LaneFloat oz, LaneFloat dx, LaneFloat dy, LaneFloat dz, LaneFloat far,
                                                  LaneInt mask)
{
    SearchRecords shadow = *records;
    shadow.shaded = 0; // its hits are not shaded
    Packet p;
    p.ox = ox, p.oy = oy, p.oz = oz;
    p.dx = dx, p.dy = dy, p.dz = dz;
    PrepareDirections(&p);
    p.near = select((LaneFloat)(FAR_AWAY), (LaneFloat)(0.0f), mask);
    PacketHit hit;
    hit.t = far;
    hit.triangle = (LaneInt)(-1);
    hit.u = hit.v = (LaneFloat)(0.0f);
    hit.px = hit.pz = (LaneFloat)(0.0f);
    hit.py = (LaneFloat)(1.0f);
#ifdef LUMIVEX_STATISTICS
    hit.nodesEntered = hit.leavesEntered = hit.trianglesTested = (LaneInt)(0);
#endif
    LaneInt instance = (LaneInt)(-1);
    SearchPacket(kind, &shadow, &p, &hit, &instance, mask, SHADOW_SEARCH);
    return mask & (hit.triangle < 0);
}

// The colour of the hit lanes under the frame's count lights: albedo times
// the sky/ground ambient of ShadeLanes plus, per light, its colour times
// max(N.L, 0), its falloff and its visibility. (nx, ny, nz) is the unit
// shading normal, (gx, gy, gz) the unit face normal, both in world space, on
// either side; each is turned towards the viewer. A light counts where both
// face it (so it does not leak through a surface whose shading normal bends
// past the face) and, for a point light, within its radius; only there is a
// shadow ray traced. The ray starts off the surface along the face normal by
// a distance relative to how far the point is from the origin and from the
// eye, the sizes its rounding error grows with, so the offset suits any
// scene's scale.
// Written through colour rather than returned: a returned struct of a
// function inlined by force is a call the simulator cannot execute.
__attribute__((always_inline)) void LightLanes(int kind, const SearchRecords* records, __global const Ray* rays,
                                               int count, const Packet* p, const PacketHit* hit, LaneInt hitLanes,
                                               LaneFloat nx, LaneFloat ny, LaneFloat nz, LaneFloat gx, LaneFloat gy,
                                               LaneFloat gz, LaneColour albedo, LaneColour* colour)
{
    const LaneInt nAway = nx * p->dx + ny * p->dy + nz * p->dz > 0.0f;
    nx = select(nx, -nx, nAway), ny = select(ny, -ny, nAway), nz = select(nz, -nz, nAway);
    const LaneInt gAway = gx * p->dx + gy * p->dy + gz * p->dz > 0.0f;
    gx = select(gx, -gx, gAway), gy = select(gy, -gy, gAway), gz = select(gz, -gz, gAway);

    // The points hit (the ray's origin for lanes without a hit, to stay finite)
    const LaneFloat t = select((LaneFloat)(0.0f), hit->t, hitLanes);
    const LaneFloat px = p->ox + t * p->dx, py = p->oy + t * p->dy, pz = p->oz + t * p->dz;
    const LaneFloat size = LANE_MAX(LANE_MAX(fabs(px), fabs(py)), fabs(pz)) + t;
    const LaneFloat offset = 1e-4f * size;
    const LaneFloat sx = px + offset * gx, sy = py + offset * gy, sz = pz + offset * gz;

    const LaneFloat up = 0.5f + 0.5f * ny;
    LaneFloat r = (0.14f + 0.08f * up), g = (0.12f + 0.13f * up), b = (0.10f + 0.20f * up);
    for (int light = 0; light < count; ++light)
    {
        const LightRecord record = FrameLight(rays, light);
        LaneFloat lx, ly, lz, falloff, far;
        if (record.position.w > 0.5f)
        {
            lx = record.position.x - sx, ly = record.position.y - sy, lz = record.position.z - sz;
            const LaneFloat distance2 = lx * lx + ly * ly + lz * lz;
            const LaneFloat inverse = rsqrt(LANE_MAX(distance2, (LaneFloat)(1e-30f)));
            lx *= inverse, ly *= inverse, lz *= inverse;
            const float radius = record.direction.w;
            const LaneFloat fade = LANE_MAX(1.0f - distance2 * (1.0f / (radius * radius)), (LaneFloat)(0.0f));
            falloff = fade * fade;
            far = distance2 * inverse - offset;
        }
        else
        {
            lx = (LaneFloat)(record.direction.x), ly = (LaneFloat)(record.direction.y);
            lz = (LaneFloat)(record.direction.z);
            falloff = (LaneFloat)(1.0f);
            far = (LaneFloat)(1e30f);
        }
        const LaneFloat facing = nx * lx + ny * ly + nz * lz;
        LaneInt lit = hitLanes & (facing > 0.0f) & (gx * lx + gy * ly + gz * lz > 0.0f) & (falloff > 0.0f);
        if (!ANY_LANE(lit))
            continue;
#ifndef LUMIVEX_STATISTICS // never reached there (FrameLightCount), and too large for some GPUs' registers
        if (record.colour.w > 0.5f)
        {
            lit = Unoccluded(kind, records, sx, sy, sz, lx, ly, lz, far, lit);
            if (!ANY_LANE(lit))
                continue;
        }
#endif
        const LaneFloat weight = select((LaneFloat)(0.0f), facing * falloff, lit);
        r += record.colour.x * weight, g += record.colour.y * weight, b += record.colour.z * weight;
    }
    colour->r = albedo.r * r, colour->g = albedo.g * g, colour->b = albedo.b * b;
}
