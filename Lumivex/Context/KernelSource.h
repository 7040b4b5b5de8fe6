#pragma once

// Where a kernel source comes from. A program names its source by a path
// relative to the working directory ("Lumivex/Renderer.cl"); that file wins, so
// a kernel edited beside the program takes effect. Otherwise the file of the
// same name in the installed share directory is read (found next to the
// library's own lib directory, so a relocated prefix works), and last the copy
// compiled into the library when it was built.

#include <filesystem>
#include <string>

namespace LumivexCore
{
    struct KernelSource
    {
        std::string text;   // empty when the source was found nowhere
        std::string origin; // where it was read, for the console; empty when found nowhere
        enum class Place
        {
            Nowhere,
            WorkingDirectory,
            Installed,
            BuiltIn
        } place = Place::Nowhere;
    };

    // Looks in the working directory, then installedDirectory (a path below
    // "Lumivex/" at the same place below it, as "Lumivex/Kernels/Ray.cl" at
    // "Kernels/Ray.cl"; any other by its file name), then among the
    // compiled-in copies.
    KernelSource FindKernelSource(const std::string& relativePath, const std::filesystem::path& installedDirectory);

    // The installed kernel directory of the loaded library (<prefix>/share/Lumivex
    // for <prefix>/lib/libLumivex.so); empty when the library's file is unknown.
    std::filesystem::path InstalledKernelDirectory();
}
