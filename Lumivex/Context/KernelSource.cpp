/*
 * Finds the text of a kernel source by trying three places in a fixed order and stopping at the
 * first that has it. FindKernelSource sets text, origin and place together, so callers can tell a
 * miss by the empty origin. The installed directory is passed in by the caller;
 * InstalledKernelDirectory derives it from the file of the loaded module and keeps the answer for
 * the rest of the process.
 */
#include "Lumivex/Context/KernelSource.h"

#include "Lumivex/Context/EmbeddedKernels.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <fstream>
#include <sstream>

#ifndef LUMIVEX_KERNELS_FROM_LIBRARY
// Leads from the library's directory to the installed kernels; a build may define its own. An
// absolute path works too, because joining paths with / then drops the left side.
#define LUMIVEX_KERNELS_FROM_LIBRARY "../share/Lumivex"
#endif

namespace LumivexCore
{
    namespace
    {
        bool ReadFile(const std::filesystem::path& path, std::string& text)
        {
            // With an error_code, a path that cannot be examined counts as not found instead of
            // throwing. The test also keeps out directories, which some platforms open as a
            // stream.
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error))
                return false;
            std::ifstream file(path, std::ios::binary);
            if (!file)
                return false;
            std::ostringstream contents;
            // An empty file still returns true with empty text, so it wins over the places
            // searched after it.
            contents << file.rdbuf();
            text = contents.str();
            return true;
        }

        // Where a source sits below the installed kernel directory, which
        // holds what the run-time directory's Lumivex/ holds, and the
        // configuration files beside it.
        std::filesystem::path InstalledName(const std::string& relativePath)
        {
            const std::string prefix = "Lumivex/";
            if (relativePath.compare(0, prefix.size(), prefix) == 0)
                return std::filesystem::path(relativePath.substr(prefix.size()));
            // "Settings/a.txt" becomes "a.txt", so files of the same name from different
            // directories share one installed file.
            return std::filesystem::path(relativePath).filename();
        }

        bool ReadEmbedded(const std::string& relativePath, std::string& text)
        {
            for (size_t i = 0; i < kEmbeddedKernelCount; ++i)
                if (relativePath == kEmbeddedKernels[i].path)
                {
                    // The stored size sets the length, so the copy does not rely on a terminating
                    // zero.
                    text.assign(kEmbeddedKernels[i].text, kEmbeddedKernels[i].size);
                    return true;
                }
            return false;
        }

        // The file this function was loaded from: the shared library, or the
        // program itself when the library is linked statically. Empty when unknown.
        std::filesystem::path LoadedModuleFile()
        {
#if defined(_WIN32)
            HMODULE module = nullptr;
            // The function's own address identifies the module. The reference count is left
            // unchanged, so the handle must not be freed.
            if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    reinterpret_cast<LPCWSTR>(&LoadedModuleFile), &module))
                return {};
            std::wstring name(MAX_PATH, L'\0');
            for (;;)
            {
                // A buffer that is too small is reported by a length equal to its size, so only a
                // shorter length is a whole path; otherwise the loop retries with 520 characters
                // after 260, and so on.
                const DWORD length = GetModuleFileNameW(module, name.data(), DWORD(name.size()));
                if (length == 0)
                    return {};
                if (length < name.size())
                    return std::filesystem::path(name.substr(0, length));
                name.resize(name.size() * 2); // truncated: a long path
            }
#else
            Dl_info info{};
            // dladdr returns zero on failure, not on success.
            if (dladdr(reinterpret_cast<void*>(&LoadedModuleFile), &info) == 0 || info.dli_fname == nullptr ||
                info.dli_fname[0] == '\0')
                return {};
            return info.dli_fname;
#endif
        }
    }

    KernelSource FindKernelSource(const std::string& relativePath, const std::filesystem::path& installedDirectory)
    {
        KernelSource source;
        if (ReadFile(relativePath, source.text))
        {
            source.origin = "the working directory";
            source.place = KernelSource::Place::WorkingDirectory;
            return source;
        }
        // An empty directory is skipped, since joining it with the name would search the working
        // directory again.
        if (!installedDirectory.empty())
        {
            const std::filesystem::path installed = installedDirectory / InstalledName(relativePath);
            if (ReadFile(installed, source.text))
            {
                source.origin = installed.string();
                source.place = KernelSource::Place::Installed;
                return source;
            }
        }
        if (ReadEmbedded(relativePath, source.text))
        {
            source.origin = "the copy built into the library";
            source.place = KernelSource::Place::BuiltIn;
        }
        return source;
    }

    std::filesystem::path InstalledKernelDirectory()
    {
        // The library does not move while it is loaded: found once, as
        // configurations are looked up on every Refresh.
        static const std::filesystem::path directory = [] {
            const std::filesystem::path file = LoadedModuleFile();
            if (file.empty())
                return std::filesystem::path();
            std::error_code error;
            // Resolves symbolic links, so a library loaded through a link is placed by its real
            // directory.
            const std::filesystem::path library = std::filesystem::canonical(file, error);
            if (error)
                return std::filesystem::path();
            // "/opt/x/lib/libLumivex.so" gives "/opt/x/lib/../share/Lumivex", normalized to
            // "/opt/x/share/Lumivex". This works on the text alone; whether the directory exists
            // is not checked here.
            return (library.parent_path() / LUMIVEX_KERNELS_FROM_LIBRARY).lexically_normal();
        }();
        return directory;
    }
}
