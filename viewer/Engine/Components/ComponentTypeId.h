#pragma once

// Small integer per component class, handed out from one process-wide counter
// (from 0) in order of first use. The scene asks for CameraComponent and then
// MeshComponent first, so those get 0 and 1.

namespace Engine
{
    int NextComponentTypeId();

    template <class T>
    int ComponentTypeId()
    {
        static const int id = NextComponentTypeId(); // thread-safe initialisation
        return id;
    }
}
