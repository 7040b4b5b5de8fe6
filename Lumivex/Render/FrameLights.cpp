/*
 * Validates the caller's lights, packs them into device records and scatters those over the ray
 * buffer. LightRecordsOf does the checking, so one bad light raises before any record is returned.
 * WriteFrameLights takes the records as they are, checks only that there are enough rays, lays out
 * one run of words and sends it with strided writes, even words first and then odd ones.
 */
#include "Lumivex/Render/FrameLights.h"

#include "Lumivex/Lumivex.h"
#include "Lumivex/Rays/RayRecord.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        bool Finite(const float* values, int count)
        {
            for (int i = 0; i < count; ++i)
                if (!std::isfinite(values[i]))
                    return false;
            return true;
        }

        // Does not return, so the code after a call in RecordOf can rely on the check having
        // passed.
        void Refuse(const char* call, int i, const std::string& why)
        {
            throw std::invalid_argument(std::string(call) + ": light " + std::to_string(i) + " " + why);
        }

        LightRecord RecordOf(const Lumivex::Light& light, int i, const char* call)
        {
            if (light.kind != Lumivex::Light::Directional && light.kind != Lumivex::Light::Point)
                Refuse(call, i, "has the unknown kind " + std::to_string(int(light.kind)) +
                                    "; use Light::Directional or Light::Point");
            // Covers fields the kind does not use too: a directional light with a NaN position is
            // refused. It has to come before the colour test, since NaN < 0 is false and would
            // pass there.
            if (!Finite(light.position, 3) || !Finite(light.direction, 3) || !Finite(light.colour, 3) ||
                !std::isfinite(light.radius))
                Refuse(call, i, "has a value that is not a finite number");
            if (light.colour[0] < 0 || light.colour[1] < 0 || light.colour[2] < 0)
                Refuse(call, i, "has a negative colour");
            // Zeroed first, so a directional light keeps position.w at 0, the mark that tells it
            // from a point light.
            LightRecord record{};
            record.colour = {light.colour[0], light.colour[1], light.colour[2], light.shadows ? 1.0f : 0.0f};
            if (light.kind == Lumivex::Light::Point)
            {
                if (!(light.radius > 0))
                    Refuse(call, i, "is a point light whose radius is not above 0");
                record.position = {light.position[0], light.position[1], light.position[2], 1.0f};
                record.direction = {0, 0, 0, light.radius};
                return record;
            }
            const float* d = light.direction;
            // Summed in double because float squares can overflow or vanish: 1e30 squared is 1e60,
            // beyond float but well within double. A direction of (0, 3, 4) has length 5 and is
            // stored as (0, 0.6, 0.8).
            const double length = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
            if (!(length > 0) || !std::isfinite(length))
                Refuse(call, i, "is a directional light without a direction");
            record.direction = {float(d[0] / length), float(d[1] / length), float(d[2] / length), 0.0f};
            return record;
        }
    }

    std::vector<LightRecord> LightRecordsOf(const Lumivex::Light* lights, int count, const char* call)
    {
        if (count < 0 || count > Lumivex::Renderer::kMaxLights)
            throw std::invalid_argument(std::string(call) + ": " + std::to_string(count) +
                                        " lights; a render takes 0 to " +
                                        std::to_string(Lumivex::Renderer::kMaxLights));
        // A null pointer is accepted with a count of 0, which yields an empty list.
        if (count > 0 && lights == nullptr)
            throw std::invalid_argument(std::string(call) + ": the lights are null but count is " +
                                        std::to_string(count));
        std::vector<LightRecord> records;
        for (int i = 0; i < count; ++i)
            records.push_back(RecordOf(lights[i], i, call));
        return records;
    }

    int FrameLightWords(int count) { return kFrameLightHeaderWords + kLightRecordWords * count; }

    // Each ray carries two words, and the division rounds up. Two lights take 4 + 24 = 28 words
    // and so 14 rays.
    int RaysCarryingLights(int count) { return (FrameLightWords(count) + 1) / 2; }

    void WriteFrameLights(Context& context, cl::Buffer& rays, int raysCount, const std::vector<LightRecord>& lights)
    {
        const int count = int(lights.size());
        // Checked before any write, as the strided copies below would otherwise run past the last
        // ray. One light has 16 words and needs 8 rays.
        if (raysCount < RaysCarryingLights(count))
            throw std::logic_error("Renderer::Render: " + std::to_string(count) + " lights need an image of at least " +
                                   std::to_string(RaysCarryingLights(count)) + " pixels, which carry them; this one has " +
                                   std::to_string(raysCount));
        // The zero fill also supplies header words 1 to 3, which are not set again.
        std::vector<float> words(size_t(FrameLightWords(count)), 0.0f); // an even number: pairs of words
        words[0] = float(count);
        // Copies each record as twelve consecutive floats, so the layout of LightRecord is the
        // device layout. Light 1 starts at word 4 + 12 = 16.
        for (int i = 0; i < count; ++i)
            std::memcpy(&words[size_t(kFrameLightHeaderWords + kLightRecordWords * i)], &lights[size_t(i)],
                        sizeof(LightRecord));
        cl::CommandQueue& queue = context.GetQueue();
        const size_t rayBytes = sizeof(RayRecord);
        // The last lane of each differential: bytes 32 + 12 = 44 and 48 + 12 = 60 within a ray.
        const size_t evenWord = offsetof(RayRecord, dDdx) + 3 * sizeof(float);
        const size_t oddWord = offsetof(RayRecord, dDdy) + 3 * sizeof(float);
        // Without lights only the count, which "Primary" already left at 0
        // unless an earlier render of the same rays had lights
        const size_t pairs = count == 0 ? 1 : words.size() / 2;
        // One float wide and one row per ray. The device row pitch is a whole ray (64 bytes) and
        // the host pitch two floats (8 bytes), so row j puts word 2j at byte 64j + 44.
        const std::array<size_t, 3> region = {sizeof(float), pairs, 1};
        // Blocking, because words is a local vector that must outlive the copy.
        queue.enqueueWriteBufferRect(rays, CL_TRUE, {evenWord, 0, 0}, {0, 0, 0}, region, rayBytes, 0,
                                     2 * sizeof(float), 0, words.data());
        // The same copy shifted by one word on the host: row j puts word 2j + 1 at byte 64j + 60.
        if (count > 0)
            queue.enqueueWriteBufferRect(rays, CL_TRUE, {oddWord, 0, 0}, {sizeof(float), 0, 0}, region, rayBytes, 0,
                                         2 * sizeof(float), 0, words.data());
    }
}
