/*
 * Converts shapes to and from two lines of text and makes default shapes by type number. The base
 * class handles the type line and the line split, while each subclass streams its own parameters
 * in the same order both ways. Triangle meshes differ: their parameters are written but not read
 * back.
 */
#include "Physics/Shapes.h"

#include <sstream>

#include "Engine/Components/TextForm.h"

namespace Engine
{
    std::string Shape::ToString() const
    {
        std::ostringstream out;
        out << type << '\n';
        WriteParameters(out);
        out << '\n';
        return out.str();
    }

    void Shape::FromString(const std::string& text)
    {
        std::vector<std::string> lines = SplitLines(text);
        // This changes the number, not the object's class, so CollisionComponent::FromString swaps
        // in a matching object beforehand.
        std::istringstream(LineAt(lines, 0)) >> type;
        std::istringstream parameters(LineAt(lines, 1));
        // Values absent from a short line keep their old contents: "2" sets a capsule's radius to
        // 2 and leaves its height.
        ReadParameters(parameters);
    }

    std::unique_ptr<Shape> MakeDefaultShape(int type)
    {
        switch (type)
        {
        case Shape::BoxType: return std::make_unique<Box>();
        case Shape::CapsuleType: return std::make_unique<Capsule>();
        case Shape::ConeType: return std::make_unique<Cone>();
        case Shape::CylinderType: return std::make_unique<Cylinder>();
        case Shape::SphereType: return std::make_unique<Sphere>();
        case Shape::TriangleMeshType: return std::make_unique<TriangleMesh>();
        default: return nullptr;
        }
    }

    namespace
    {
        void WriteVector(std::ostream& out, const Vector4& v) { out << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.w; }
        void ReadVector(std::istream& in, Vector4& v) { in >> v.x >> v.y >> v.z >> v.w; }
    }

    void Box::WriteParameters(std::ostream& out) const { WriteVector(out, halfExtents); }
    void Box::ReadParameters(std::istream& in) { ReadVector(in, halfExtents); }

    void Capsule::WriteParameters(std::ostream& out) const { out << radius << ' ' << height; }
    void Capsule::ReadParameters(std::istream& in) { in >> radius >> height; }

    void Cone::WriteParameters(std::ostream& out) const { out << radius << ' ' << height; }
    void Cone::ReadParameters(std::istream& in) { in >> radius >> height; }

    void Cylinder::WriteParameters(std::ostream& out) const { WriteVector(out, halfExtents); }
    void Cylinder::ReadParameters(std::istream& in) { ReadVector(in, halfExtents); }

    void Sphere::WriteParameters(std::ostream& out) const { out << radius; }
    void Sphere::ReadParameters(std::istream& in) { in >> radius; }

    void TriangleMesh::WriteParameters(std::ostream& out) const { out << triangleCount << ' ' << stride; }

    void TriangleMesh::FromString(const std::string& text)
    {
        // The count stays as it is, because a count without matching arrays would make CreateShape
        // read vertices that are not there.
        std::istringstream(LineAt(SplitLines(text), 0)) >> type;
    }
}
