#include "Loaders/BoundedImport.h"

#ifdef _WIN32

namespace Loaders
{
    // Windows has no fork: the import runs unbounded there, as it did before.
    ImportTrial TryImport(const std::string&, unsigned, uint64_t)
    {
        return {};
    }
}

#else

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace Loaders
{
    namespace
    {
        // Child exit codes; any other end (an abort, a signal, a sanitizer's
        // out-of-memory exit) means the import did not finish.
        constexpr int kImported = 0;
        constexpr int kNoScene = 3;
        constexpr int kOutOfMemory = 4;

        // Bytes of address space this process holds now: the ceiling comes on top.
        uint64_t AddressSpaceBytes()
        {
            unsigned long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r"))
            {
                if (std::fscanf(statm, "%lu", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
        }

        void WriteAll(int fd, const std::string& text)
        {
            for (size_t written = 0; written < text.size();)
            {
                const ssize_t n = write(fd, text.data() + written, text.size() - written);
                if (n <= 0 && errno != EINTR)
                    return;
                written += n > 0 ? size_t(n) : 0;
            }
        }

        [[noreturn]] void ImportInChild(const std::string& path, unsigned flags, uint64_t ceiling, int report)
        {
            // Nothing of the trial reaches the console (a sanitizer's report
            // of the ceiling included): the parent reports.
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
            {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            const rlimit memory = {rlim_t(ceiling), rlim_t(ceiling)};
            const rlimit seconds = {rlim_t(kImportSeconds), rlim_t(kImportSeconds)};
            setrlimit(RLIMIT_AS, &memory);
            setrlimit(RLIMIT_CPU, &seconds);
            // The importer turns std::bad_alloc into an error text like any
            // other failure; an allocation past the ceiling ends the child.
            std::set_new_handler([] { _exit(kOutOfMemory); });
            int code = kNoScene;
            try
            {
                Assimp::Importer importer;
                importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
                const aiScene* scene = importer.ReadFile(path, flags);
                if (scene && scene->mRootNode)
                    code = kImported;
                else
                {
                    const std::string error = importer.GetErrorString();
                    code = error.find("bad_alloc") != std::string::npos ? kOutOfMemory : kNoScene;
                    WriteAll(report, error);
                }
            }
            catch (const std::bad_alloc&)
            {
                code = kOutOfMemory;
            }
            catch (...)
            {
                code = kNoScene;
            }
            _exit(code); // no destructors or exit handlers of the parent's objects
        }
    }

    ImportTrial TryImport(const std::string& path, unsigned flags, uint64_t fileBytes)
    {
        const uint64_t allowance = kBaseCeiling + kCeilingPerFileByte * fileBytes;
        int report[2];
        if (pipe(report) != 0)
            return {};
        const pid_t child = fork();
        if (child < 0)
        {
            close(report[0]);
            close(report[1]);
            return {};
        }
        if (child == 0)
        {
            close(report[0]);
            ImportInChild(path, flags, AddressSpaceBytes() + allowance, report[1]);
        }

        // The importer's error text, until the child ends.
        close(report[1]);
        std::string error;
        char buffer[512];
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                error.append(buffer, size_t(n));
            else if (errno != EINTR)
                break;
        close(report[0]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0)
            if (errno != EINTR)
                return {};

        if (WIFEXITED(status) && WEXITSTATUS(status) == kImported)
            return {};
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoScene)
            return {ImportTrial::Failed, error};
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
            return {ImportTrial::Refused,
                    "takes more than " + std::to_string(kImportSeconds) + " s of processor time to import"};
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGABRT && WTERMSIG(status) != SIGKILL)
            return {ImportTrial::Refused, "makes the importer fail (" + std::string(strsignal(WTERMSIG(status))) + ")"};
        return {ImportTrial::Refused, "needs more than " + std::to_string(allowance >> 20) + " MiB of memory to import"};
    }
}

#endif
