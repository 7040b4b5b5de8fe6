#include "Lumivex/Context/KernelProgram.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace LumivexCore
{
    namespace
    {
        // An unreadable file yields an empty source: the build or the first
        // kernel lookup then fails with cl::Error. The note on stderr says why.
        std::string ReadSource(const char* path)
        {
            std::ifstream file(path);
            if (!file)
            {
                std::cerr << "Lumivex: cannot read kernel source \"" << path
                          << "\"; run from a directory that holds Lumivex/*.cl" << std::endl;
                return std::string();
            }
            std::ostringstream text;
            text << file.rdbuf();
            return text.str();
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
        void Build(cl::Program& program, Context& context, const char* sourcePath)
        {
            try
            {
                program.build(context.GetDevices(), kBuildOptions);
            }
            catch (const cl::Error&)
            {
                std::cerr << "Lumivex: building \"" << sourcePath << "\" failed:\n"
                          << program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(context.GetDevices().front()) << std::endl;
                throw;
            }
        }
    }

    KernelProgram LoadProgram(Context& context, const char* sourcePath, const std::vector<const char*>& kernelNames)
    {
        KernelProgram result;
        result.program = CreateProgram(context, ReadSource(sourcePath));
        Build(result.program, context, sourcePath);
        std::cout << result.program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(context.GetDevices().front()) << std::endl;
        for (const char* name : kernelNames)
            result.kernels.emplace_back(result.program, name);
        return result;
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

        std::FILE* file = std::fopen(path, "wb");
        if (file == nullptr)
            return;
        if (!binaries.empty())
            std::fwrite(binaries.front().data(), 1, binaries.front().size(), file);
        std::fclose(file);
    }
}
