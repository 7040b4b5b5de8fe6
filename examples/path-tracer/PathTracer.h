#pragma once

// A wavefront path tracer: every path of a frame advances one bounce at a
// time, so each bounce is one batch of closest-hit rays and one batch of
// shadow rays, handed to a tracer whole. Surfaces are diffuse and grey, lit by
// a sky (a gradient from the horizon to the zenith) and a sun far away,
// reached through shadow rays.
//
// The tracer is any type with
//   void Intersect(const Lumivex::Ray* rays, Lumivex::Hit* hits, int count);
//   void Occluded(const Lumivex::Ray* rays, bool* occluded, int count);
// RayQueryTracer below is the library's; the benchmark drives the same loop
// with other tracers, so only the tracer differs between them.

#include "Sampling.h"
#include "Vec3.h"

#include <Lumivex/Lumivex.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace PathTracer
{
    // A pinhole camera; the field of view is vertical, in degrees.
    struct Camera
    {
        Vec3 eye;
        Vec3 target;
        Vec3 up{0, 1, 0};
        float verticalFov = 60.0f;
        int width = 640;
        int height = 480;
    };

    // Radiance of the sky and irradiance of the sun, in linear RGB.
    struct Lighting
    {
        Vec3 sunDirection = Unit({0.45f, 1.0f, 0.25f}); // towards the sun, of unit length
        Vec3 sunIrradiance{2.2f, 2.0f, 1.75f};          // on a surface facing the sun
        Vec3 skyZenith{0.3f, 0.45f, 0.8f};
        Vec3 skyHorizon{0.7f, 0.74f, 0.82f};
        Vec3 ground{0.2f, 0.19f, 0.17f};                // below the horizon
    };

    struct Settings
    {
        int bounces = 3; // surface hits a path may make; 1: only what the sun and sky light directly
        int samples = 1; // paths per pixel
        Vec3 albedo{0.7f, 0.7f, 0.7f};
        Lighting lighting;
    };

    // Linear radiance per pixel, row 0 at the top, pixel (x, y) at y * width + x.
    struct Image
    {
        int width = 0, height = 0;
        std::vector<Vec3> pixels;
    };

    // What the sky sends along a direction of unit length.
    inline Vec3 Sky(const Lighting& lighting, Vec3 direction)
    {
        if (direction.y < 0.0f)
            return lighting.ground;
        return lighting.skyHorizon * (1.0f - direction.y) + lighting.skyZenith * direction.y;
    }

    // The scene's triangles as the shading needs them: one face normal per
    // triangle, in the order hits number them (one node), and how far a new
    // ray starts off the surface it leaves so that it does not hit it again.
    class Surfaces
    {
    public:
        explicit Surfaces(const std::vector<Triangle>& triangles)
        {
            Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
            mNormals.reserve(triangles.size());
            for (const Triangle& t : triangles)
            {
                const Vec3 cross = Cross(t[1] - t[0], t[2] - t[0]);
                mNormals.push_back(Length(cross) > 0.0f ? Unit(cross) : Vec3{0, 1, 0}); // a degenerate one is never hit
                for (const Vec3& p : t)
                {
                    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                }
            }
            mOffset = std::max(1e-5f * Length(high - low), 1e-6f);
        }

        Vec3 Normal(int triangle) const { return mNormals[std::size_t(triangle)]; }
        float Offset() const { return mOffset; }

    private:
        std::vector<Vec3> mNormals;
        float mOffset = 0.0f;
    };

    // Rays through the pixels of a camera, row 0 at the top.
    class CameraRays
    {
    public:
        explicit CameraRays(const Camera& camera)
            : mEye(camera.eye), mForward(Unit(camera.target - camera.eye)),
              mRight(Unit(Cross(mForward, camera.up))), mUp(Cross(mRight, mForward)),
              mFocal(0.5f * camera.height / std::tan(0.5f * camera.verticalFov * kPi / 180.0f)),
              mHalfWidth(0.5f * camera.width), mHalfHeight(0.5f * camera.height)
        {
        }

        // Through the point (x + dx, y + dy) of the image, dx and dy in [0, 1).
        Lumivex::Ray Through(int x, int y, float dx, float dy) const
        {
            const Vec3 d = Unit(mForward * mFocal + mRight * (x + dx - mHalfWidth) + mUp * (mHalfHeight - y - dy));
            return {{mEye.x, mEye.y, mEye.z}, 0.0f, {d.x, d.y, d.z}, 1e30f};
        }

    private:
        Vec3 mEye, mForward, mRight, mUp;
        float mFocal, mHalfWidth, mHalfHeight;
    };

    // The pixels in 4 x 4 tiles, row by row within a tile: neighbouring rays
    // of a batch then start from neighbouring pixels and travel together.
    inline std::vector<int> TileOrder(int width, int height)
    {
        std::vector<int> order;
        order.reserve(std::size_t(width) * std::size_t(height));
        for (int tileY = 0; tileY < height; tileY += 4)
            for (int tileX = 0; tileX < width; tileX += 4)
                for (int y = tileY; y < std::min(tileY + 4, height); ++y)
                    for (int x = tileX; x < std::min(tileX + 4, width); ++x)
                        order.push_back(y * width + x);
        return order;
    }

    // Renders the frame: `samples` rounds of one path per pixel, each round
    // `bounces` batches of Intersect and Occluded at most (fewer once every
    // path has left for the sky). progress(n) follows the n-th round.
    template <typename Tracer>
    Image Render(Tracer& tracer, const Surfaces& surfaces, const Camera& camera, const Settings& settings,
                 const std::function<void(int)>& progress = {})
    {
        struct Path
        {
            int pixel;
            Vec3 weight; // what the path's light is multiplied by on its way to the camera
        };
        auto origin = [](const Lumivex::Ray& ray) { return Vec3{ray.origin[0], ray.origin[1], ray.origin[2]}; };
        auto direction = [](const Lumivex::Ray& ray) {
            return Vec3{ray.direction[0], ray.direction[1], ray.direction[2]};
        };
        auto leaving = [](Vec3 from, Vec3 towards) {
            return Lumivex::Ray{{from.x, from.y, from.z}, 0.0f, {towards.x, towards.y, towards.z}, 1e30f};
        };

        Image image{camera.width, camera.height, std::vector<Vec3>(std::size_t(camera.width) * camera.height)};
        const CameraRays view(camera);
        const std::vector<int> order = TileOrder(camera.width, camera.height);
        const Lighting& light = settings.lighting;
        std::vector<Path> paths, nextPaths, shadowPaths; // shadowPaths: the pixel and the sun's light if unblocked
        std::vector<Lumivex::Ray> rays, nextRays, shadowRays;
        std::vector<Lumivex::Hit> hits;
        std::unique_ptr<bool[]> occluded(new bool[order.size()]);

        for (int sample = 0; sample < settings.samples; ++sample)
        {
            // One camera ray per pixel, through a random point of it
            paths.clear();
            rays.clear();
            for (int pixel : order)
            {
                paths.push_back({pixel, {1, 1, 1}});
                rays.push_back(view.Through(pixel % camera.width, pixel / camera.width,
                                            Random(pixel, sample, 0, 0), Random(pixel, sample, 0, 1)));
            }

            for (int bounce = 0; bounce < settings.bounces && !rays.empty(); ++bounce)
            {
                hits.resize(rays.size());
                tracer.Intersect(rays.data(), hits.data(), int(rays.size()));

                // The sky ends the paths that miss; at a hit, a shadow ray
                // towards the sun and the direction the path goes on in
                nextPaths.clear();
                nextRays.clear();
                shadowPaths.clear();
                shadowRays.clear();
                for (std::size_t i = 0; i < rays.size(); ++i)
                {
                    const Path& path = paths[i];
                    const Vec3 incoming = direction(rays[i]);
                    if (hits[i].triangle < 0)
                    {
                        image.pixels[std::size_t(path.pixel)] += path.weight * Sky(light, incoming);
                        continue;
                    }
                    Vec3 normal = surfaces.Normal(hits[i].triangle);
                    if (Dot(normal, incoming) > 0.0f)
                        normal = normal * -1.0f; // both sides of a surface reflect
                    const Vec3 point = origin(rays[i]) + incoming * hits[i].distance + normal * surfaces.Offset();
                    const Vec3 weight = path.weight * settings.albedo;
                    const float facing = Dot(normal, light.sunDirection);
                    if (facing > 0.0f)
                    {
                        shadowPaths.push_back({path.pixel, weight * light.sunIrradiance * (facing / kPi)});
                        shadowRays.push_back(leaving(point, light.sunDirection));
                    }
                    if (bounce + 1 < settings.bounces)
                    {
                        nextPaths.push_back({path.pixel, weight});
                        nextRays.push_back(leaving(point, CosineDirection(normal, Random(path.pixel, sample, bounce + 1, 0),
                                                                          Random(path.pixel, sample, bounce + 1, 1))));
                    }
                }

                // The sun reaches the points whose shadow ray is not blocked
                tracer.Occluded(shadowRays.data(), occluded.get(), int(shadowRays.size()));
                for (std::size_t i = 0; i < shadowRays.size(); ++i)
                    if (!occluded[i])
                        image.pixels[std::size_t(shadowPaths[i].pixel)] += shadowPaths[i].weight;
                paths.swap(nextPaths);
                rays.swap(nextRays);
            }
            if (progress)
                progress(sample + 1);
        }
        for (Vec3& pixel : image.pixels)
            pixel = pixel * (1.0f / float(settings.samples));
        return image;
    }

    // The library's ray queries through one aggregate, as a tracer for Render.
    class RayQueryTracer
    {
    public:
        explicit RayQueryTracer(Lumivex::Aggregate& aggregate) : mAggregate(aggregate) {}

        void Intersect(const Lumivex::Ray* rays, Lumivex::Hit* hits, int count)
        {
            mQuery.Intersect(&mAggregate, rays, hits, count);
        }
        void Occluded(const Lumivex::Ray* rays, bool* occluded, int count)
        {
            mQuery.Occluded(&mAggregate, rays, occluded, count);
        }

    private:
        Lumivex::Aggregate& mAggregate;
        Lumivex::RayQuery mQuery;
    };
}
