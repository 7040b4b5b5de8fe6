#include "Lumivex/Context/KernelSource.h"

#include "Lumivex/Context/EmbeddedKernels.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>

#ifndef LUMIVEX_KERNELS_FROM_LIBRARY
#define LUMIVEX_KERNELS_FROM_LIBRARY "../share/Lumivex"
#endif

namespace LumivexCore
{
    namespace
    {
        bool ReadFile(const std::filesystem::path& path, std::string& text)
        {
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error))
                return false;
            std::ifstream file(path, std::ios::binary);
            if (!file)
                return false;
            std::ostringstream contents;
            contents << file.rdbuf();
            text = contents.str();
            return true;
        }
    }

    KernelSource FindKernelSource(const std::string& relativePath, const std::filesystem::path& installedDirectory)
    {
        KernelSource source;
        if (ReadFile(relativePath, source.text))
        {
            source.origin = "the working directory";
            return source;
        }
        if (!installedDirectory.empty())
        {
            const std::filesystem::path installed = installedDirectory / std::filesystem::path(relativePath).filename();
            if (ReadFile(installed, source.text))
            {
                source.origin = installed.string();
                return source;
            }
        }
        for (size_t i = 0; i < kEmbeddedKernelCount; ++i)
            if (relativePath == kEmbeddedKernels[i].path)
            {
                source.text.assign(kEmbeddedKernels[i].text, kEmbeddedKernels[i].size);
                source.origin = "the copy built into the library";
                return source;
            }
        return source;
    }

    std::filesystem::path InstalledKernelDirectory()
    {
        // The file this function was loaded from: the shared library, or the
        // program itself when the library is linked statically.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&InstalledKernelDirectory), &info) == 0 || info.dli_fname == nullptr ||
            info.dli_fname[0] == '\0')
            return {};
        std::error_code error;
        const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
        if (error)
            return {};
        return (library.parent_path() / LUMIVEX_KERNELS_FROM_LIBRARY).lexically_normal();
    }
}
