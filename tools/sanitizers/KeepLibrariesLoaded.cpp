// Linked into every program of a sanitizer build (LUMIVEX_SANITIZE).
//
// Mesa loads its OpenGL driver when a context is made and unloads it when the
// display closes. Blocks the driver still points to from its own globals then
// look leaked, reported from frames nothing can name, so no suppression can
// match them. Keeping the libraries listed in LUMIVEX_KEEP_LOADED
// (colon-separated paths; tools/sanitize.sh names Mesa's driver) loaded for
// the whole process lets the leak checker see those references.

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace
{
    struct KeepLibrariesLoaded
    {
        KeepLibrariesLoaded()
        {
            const char* list = std::getenv("LUMIVEX_KEEP_LOADED");
            if (list == nullptr)
                return;
            const std::string paths(list);
            std::size_t start = 0;
            while (start < paths.size())
            {
                std::size_t end = paths.find(':', start);
                if (end == std::string::npos)
                    end = paths.size();
                const std::string path = paths.substr(start, end - start);
                // A library that is missing or fails to load is simply not kept
                if (!path.empty())
                    dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE);
                start = end + 1;
            }
        }
    } keepLibrariesLoaded;
}
