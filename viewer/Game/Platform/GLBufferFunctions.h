#pragma once

// The six buffer-object functions the presentation streams frames through.
// They are not part of the OpenGL 1.1 interface the system headers link, so
// they are looked up while the window's context is current.

#include <string>

#include <GL/gl.h>

namespace Game
{
    struct GLBufferFunctions
    {
        using GenBuffers = void (*)(GLsizei, GLuint*);
        using BindBuffer = void (*)(GLenum, GLuint);
        using BufferData = void (*)(GLenum, std::ptrdiff_t, const void*, GLenum);
        using DeleteBuffers = void (*)(GLsizei, const GLuint*);
        using MapBuffer = void* (*)(GLenum, GLenum);
        using UnmapBuffer = GLboolean (*)(GLenum);

        GenBuffers genBuffers = nullptr;
        BindBuffer bindBuffer = nullptr;
        BufferData bufferData = nullptr;
        DeleteBuffers deleteBuffers = nullptr;
        MapBuffer mapBuffer = nullptr;
        UnmapBuffer unmapBuffer = nullptr;
    };

    // True when a context of this version and extension list has pixel-unpack
    // buffers: OpenGL 2.1 or later, or GL_ARB_pixel_buffer_object.
    bool HasPixelBufferObjects(const char* version, const char* extensions);

    // Looks the six functions up in the current context. The loader hands back
    // a pointer for any name, so the context itself is checked first; returns
    // false with `error` naming GL_VERSION and GL_RENDERER when it lacks them.
    bool LoadGLBufferFunctions(GLBufferFunctions& functions, std::string& error);
}
