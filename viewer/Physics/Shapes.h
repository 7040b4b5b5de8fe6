#pragma once

// The engine's collision shape descriptions. They name the Bullet shape that
// PhysicsWorld::AddRigidBody creates when physics starts. Text form: line 0 is
// `type`, line 1 the parameters separated by single spaces.

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Math/Vector4.h"

namespace Engine
{
    class alignas(16) Shape
    {
    public:
        enum Type { BoxType = 0, CapsuleType = 1, ConeType = 3, CylinderType = 5, SphereType = 6, TriangleMeshType = 7 };

        explicit Shape(int shapeType) : type(shapeType) {}
        virtual ~Shape() = default;
        virtual std::string ToString() const;
        // Reads line 0 into `type` and line 1 into the parameters.
        virtual void FromString(const std::string& text);

        int type;

    protected:
        virtual void WriteParameters(std::ostream& out) const = 0;
        virtual void ReadParameters(std::istream& in) = 0;
    };

    // A default shape of `type` (unit sizes, empty mesh), or null for a
    // number that names no shape class (2, 4, ...).
    std::unique_ptr<Shape> MakeDefaultShape(int type);

    class alignas(16) Box : public Shape
    {
    public:
        explicit Box(const Vector4& halfExtents = {1, 1, 1, 1}) : Shape(BoxType), halfExtents(halfExtents) {}
        Vector4 halfExtents;

    protected:
        void WriteParameters(std::ostream& out) const override;
        void ReadParameters(std::istream& in) override;
    };

    class alignas(16) Capsule : public Shape
    {
    public:
        explicit Capsule(float radius = 1.0f, float height = 1.0f) : Shape(CapsuleType), radius(radius), height(height) {}
        float radius;
        float height;

    protected:
        void WriteParameters(std::ostream& out) const override;
        void ReadParameters(std::istream& in) override;
    };

    class alignas(16) Cone : public Shape
    {
    public:
        explicit Cone(float radius = 1.0f, float height = 1.0f) : Shape(ConeType), radius(radius), height(height) {}
        float radius;
        float height;

    protected:
        void WriteParameters(std::ostream& out) const override;
        void ReadParameters(std::istream& in) override;
    };

    class alignas(16) Cylinder : public Shape
    {
    public:
        explicit Cylinder(const Vector4& halfExtents = {1, 1, 1, 1}) : Shape(CylinderType), halfExtents(halfExtents) {}
        Vector4 halfExtents;

    protected:
        void WriteParameters(std::ostream& out) const override;
        void ReadParameters(std::istream& in) override;
    };

    class alignas(16) Sphere : public Shape
    {
    public:
        explicit Sphere(float radius = 1.0f) : Shape(SphereType), radius(radius) {}
        float radius;

    protected:
        void WriteParameters(std::ostream& out) const override;
        void ReadParameters(std::istream& in) override;
    };

    // Triangles in caller memory (not owned). Not indexed: `vertices` are
    // triangle records of 60 floats (see TriangleRecord.h). Indexed: three
    // indices per triangle into vertices `stride` bytes apart.
    class alignas(16) TriangleMesh : public Shape
    {
    public:
        TriangleMesh() : Shape(TriangleMeshType) {}

        // Reads only line 0: the arrays cannot travel as text.
        void FromString(const std::string& text) override;

        bool indexed = false;
        const float* vertices = nullptr;
        const uint32_t* indices = nullptr;
        uint64_t triangleCount = 0;
        uint64_t stride = 0; // bytes per vertex

    protected:
        void WriteParameters(std::ostream& out) const override;
        void ReadParameters(std::istream&) override {}
    };
}
