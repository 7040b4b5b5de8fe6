/*
 * Plain string work on paths: nothing here touches the file system, and a path with no separator
 * or no extension is handled as a normal case.
 */
#include "Loaders/ModelPaths.h"

#include <algorithm>

namespace Loaders
{
    std::string ModelDirectory(const std::string& path)
    {
        std::size_t separator = path.rfind('/');
        // A '\\' counts only when there is no '/' at all: "a/b\\c.fbx" gives "a/", although
        // ModelName gives "c".
        if (separator == std::string::npos)
            separator = path.rfind('\\');
        return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    }

    std::string ModelName(const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        const std::size_t backslash = path.rfind('\\');
        std::size_t start = 0;
        if (slash != std::string::npos || backslash != std::string::npos)
        {
            const std::size_t separator = slash == std::string::npos       ? backslash
                                          : backslash == std::string::npos ? slash
                                                                           : std::max(slash, backslash);
            start = separator + 1;
        }
        const std::size_t dot = path.rfind('.');
        // A dot before the name belongs to a directory: in "v1.2/demon" the dot is at 2 and start
        // is 5, so the name runs to the end.
        const std::size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
        return path.substr(start, end - start);
    }

    std::string TexturePathInModelDirectory(const std::string& storedPath, const std::string& assetRoot)
    {
        std::string path = storedPath;
        // Runs before the separators are changed, so the root must be spelled with the separators
        // the file stores. An empty root matches and erases nothing.
        if (path.find(assetRoot) != std::string::npos)
            path.erase(0, std::min(assetRoot.size(), path.size()));
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
}
