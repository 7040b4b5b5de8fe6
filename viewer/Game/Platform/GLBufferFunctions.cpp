/*
 * Checks that the current OpenGL context offers pixel buffer objects, then fills a table of six
 * function pointers through SFML's lookup. Both failures return false with an error text, and
 * after the second one the table may be partly filled, so it is ready for use only after true.
 */
#include "Game/Platform/GLBufferFunctions.h"

#include <cstdio>
#include <cstring>

#include <SFML/Window/Context.hpp>

namespace Game
{
    bool HasPixelBufferObjects(const char* version, const char* extensions)
    {
        int major = 0;
        int minor = 0;
        // "2.1.2" reads as 2 and 1 and passes; "1.4", or text that does not start with two
        // numbers, goes on to the extension list.
        if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 2 || (major == 2 && minor >= 1)))
            return true;
        if (!extensions)
            return false;
        // Whole-word match: the list is names separated by spaces.
        const char* name = "GL_ARB_pixel_buffer_object";
        size_t length = std::strlen(name);
        // The test for the start of the list comes before at[-1], which would otherwise read ahead
        // of the string. A match inside a longer name is passed over by searching again one
        // character on.
        for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
            if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
                return true;
        return false;
    }

    namespace
    {
        template <class Function>
        void Load(Function& function, const char* name)
        {
            function = reinterpret_cast<Function>(sf::Context::getFunction(name));
        }

        const char* Text(GLenum name)
        {
            const char* text = reinterpret_cast<const char*>(glGetString(name));
            // glGetString may return null, which must not be appended to a std::string.
            return text ? text : "(none)";
        }
    }

    bool LoadGLBufferFunctions(GLBufferFunctions& functions, std::string& error)
    {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!HasPixelBufferObjects(version, extensions))
        {
            error = std::string("This OpenGL context has no pixel buffer objects (needs OpenGL 2.1 or "
                                "GL_ARB_pixel_buffer_object): GL_VERSION \"") +
                    Text(GL_VERSION) + "\", GL_RENDERER \"" + Text(GL_RENDERER) + "\"";
            return false;
        }
        Load(functions.genBuffers, "glGenBuffers");
        Load(functions.bindBuffer, "glBindBuffer");
        Load(functions.bufferData, "glBufferData");
        Load(functions.deleteBuffers, "glDeleteBuffers");
        Load(functions.mapBuffer, "glMapBuffer");
        Load(functions.unmapBuffer, "glUnmapBuffer");
        if (!functions.genBuffers || !functions.bindBuffer || !functions.bufferData || !functions.deleteBuffers ||
            !functions.mapBuffer || !functions.unmapBuffer)
        {
            error = std::string("OpenGL buffer functions not found: GL_VERSION \"") + Text(GL_VERSION) +
                    "\", GL_RENDERER \"" + Text(GL_RENDERER) + "\"";
            return false;
        }
        return true;
    }
}
