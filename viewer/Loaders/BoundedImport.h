#pragma once

// A trial of a model import in a child process under a memory ceiling, before
// the real import in this one. A damaged file can make Assimp allocate far
// more than any real model needs (a 45,901-byte FBX grew to 23 GB within a
// minute): inside the game such an import would take the machine's memory,
// and Assimp gives no way to bound it from outside. The child imports with the
// same flags under a ceiling of kBaseCeiling plus kCeilingPerFileByte bytes
// per byte of the file and a processor-time limit; only when it produced a
// scene does the caller import for real. The game's models take 10 to 50 ms
// to import, the price of the trial.

#include <cstdint>
#include <string>

namespace Loaders
{
    struct ImportTrial
    {
        enum Outcome
        {
            Imported, // the import makes a scene within the ceilings: import for real
            Failed,   // the importer refuses the file; `message` is its error text
            Refused   // it passed a ceiling (or crashed the importer); `message` says which
        };
        Outcome outcome = Imported;
        std::string message;
    };

    constexpr uint64_t kBaseCeiling = uint64_t(128) << 20; // bytes any import may use
    constexpr uint64_t kCeilingPerFileByte = 256;          // and so many more per byte of the file
    constexpr unsigned kImportSeconds = 60;                // processor time for one import

    // Imports path with the given Assimp flags (and the pivot setting the
    // model loader uses) in a child process under the ceilings. Where no
    // child can be started (and on Windows), the outcome is Imported (the import then runs
    // unbounded, as before).
    ImportTrial TryImport(const std::string& path, unsigned flags, uint64_t fileBytes);
}
