#pragma once

// A few triangles at different orientations, so the shading tells them apart.

#include <vector>

struct Vec3
{
    float x, y, z;
};

// Vertex slots (20 floats each, three per triangle record) ready for Node::SetData.
std::vector<float> DemoTriangles();

struct DemoCamera
{
    Vec3 eye, target, up;
    float fieldOfView; // vertical, degrees
};
DemoCamera DemoView();
