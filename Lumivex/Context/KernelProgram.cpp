#include "Lumivex/Context/KernelProgram.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Context/KernelParts.h"
#include "Lumivex/Context/KernelSource.h"
#include "Lumivex/Context/KernelSourcePrelude.h"

#include <cstdio>
#include <iostream>

namespace LumivexCore
{
    namespace
    {
        // A source found nowhere yields an empty program: the build or the first
        // kernel lookup then fails with cl::Error. The note on stderr says why.
        KernelSource ReadSource(const char* path)
        {
            KernelSource source = FindKernelSource(path, InstalledKernelDirectory());
            if (source.origin.empty())
                std::cerr << "Lumivex: cannot find kernel source \"" << path
                          << "\" in the working directory, the installed share/Lumivex/ or the library" << std::endl;
            return source;
        }

        // Parts are found like the entry file, each on its own; one found
        // elsewhere than its entry is named on the console, as a program
        // built from two places is worth knowing about.
        KernelPartReader ReadPartNoting(KernelSource::Place entryPlace)
        {
            return [entryPlace](const std::string& path, std::string& text) {
                const KernelSource part = FindKernelSource(path, InstalledKernelDirectory());
                if (part.origin.empty())
                    return false;
                if (part.place != entryPlace)
                    ConsoleStream() << "Lumivex: kernel part \"" << path << "\" from " << part.origin << std::endl;
                text = part.text;
                return true;
            };
        }

        // The source length counts the terminating zero, as the driver sees it.
        cl::Program CreateProgram(Context& context, const std::string& source)
        {
            const char* text = source.c_str();
            const size_t length = source.size() + 1;
            cl_int status = CL_SUCCESS;
            cl_program program = clCreateProgramWithSource(context.GetContext()(), 1, &text, &length, &status);
            if (status != CL_SUCCESS)
                throw cl::Error(status, "clCreateProgramWithSource");
            return cl::Program(program); // takes ownership
        }

        // A failed build raises "clBuildProgram" (its log goes nowhere on stdout);
        // the log is shown on stderr so the kernel author can see the error.
        void Build(cl::Program& program, Context& context, const char* sourcePath, const std::string& origin)
        {
            try
            {
                program.build(context.GetDevices(), kBuildOptions);
            }
            catch (const cl::Error&)
            {
                std::cerr << "Lumivex: building \"" << sourcePath << "\""
                          << (origin.empty() ? std::string() : " (from " + origin + ")") << " failed:\n"
                          << program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(context.GetDevices().front()) << std::endl;
                throw;
            }
        }
    }

    KernelProgram LoadProgram(Context& context, const char* sourcePath, const std::vector<const char*>& kernelNames,
                              const std::string& defines)
    {
        return LoadProgram(context, sourcePath, kernelNames, defines, KernelShapeFor(context.GetDevices().front()));
    }

    KernelProgram LoadProgram(Context& context, const char* sourcePath, const std::vector<const char*>& kernelNames,
                              const std::string& defines, KernelShape shape)
    {
        KernelProgram result;
        result.shape = shape;
        const KernelSource source = ReadSource(sourcePath);
        const std::string text = InlineKernelParts(source.text, sourcePath, ReadPartNoting(source.place));
        result.program =
            CreateProgram(context, KernelSourcePrelude(context.GetDevices().front(), shape) + defines + text);
        Build(result.program, context, sourcePath, source.origin);
        ConsoleStream() << "Lumivex: kernel source \"" << sourcePath << "\" from " << source.origin << std::endl;
        ConsoleStream() << result.program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(context.GetDevices().front()) << std::endl;
        for (const char* name : kernelNames)
            result.kernels.emplace_back(result.program, name);
        return result;
    }

    std::string KernelSourceWithParts(const char* sourcePath)
    {
        const KernelSource source = FindKernelSource(sourcePath, InstalledKernelDirectory());
        return InlineKernelParts(source.text, sourcePath, [](const std::string& path, std::string& text) {
            const KernelSource part = FindKernelSource(path, InstalledKernelDirectory());
            text = part.text;
            return !part.origin.empty();
        });
    }

    void DumpProgramBinary(const cl::Program& program, const char* path)
    {
        // One binary per device of the program; the first device's is written.
        const std::vector<size_t> sizes = program.getInfo<CL_PROGRAM_BINARY_SIZES>();
        std::vector<std::vector<unsigned char>> binaries(sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i)
            binaries[i].resize(sizes[i]);
        std::vector<unsigned char*> pointers;
        for (auto& binary : binaries)
            pointers.push_back(binary.data());
        cl_int status = clGetProgramInfo(program(), CL_PROGRAM_BINARIES, pointers.size() * sizeof(unsigned char*),
                                         pointers.data(), nullptr);
        if (status != CL_SUCCESS)
            throw cl::Error(status, "clGetProgramInfo");

        // The dump is a by-product: a working directory that cannot take it
        // (read-only, say) costs the dump only.
        std::FILE* file = std::fopen(path, "wb");
        if (file == nullptr)
        {
            std::cerr << "Lumivex: cannot write \"" << path << "\"; the program binary is not dumped" << std::endl;
            return;
        }
        if (!binaries.empty())
            std::fwrite(binaries.front().data(), 1, binaries.front().size(), file);
        std::fclose(file);
    }
}
