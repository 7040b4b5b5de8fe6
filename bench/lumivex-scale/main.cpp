// lumivex-scale: our hierarchies against Embree on generated meshes of a
// million triangles and more. Each side of each size runs in a child process
// of its own, so the peak resident memory it reports is that side's alone.

#include "bench/lumivex-scale/ScaleRuns.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using LumivexScale::RunFigures;
    using LumivexScale::RunSettings;

    // What to run: each size is combined with each side, and the settings are shared by all of
    // them apart from the triangle count.
    struct Options
    {
        std::vector<std::size_t> sizes{1000000, 10000000};
        std::vector<std::string> sides{"bvh", "embree-medium", "embree-high"};
        RunSettings settings;
    };

    // Empty items are dropped, so "1M,,2M" gives two entries and an empty string gives none.
    std::vector<std::string> SplitList(const std::string& list)
    {
        std::vector<std::string> items;
        std::stringstream stream(list);
        for (std::string item; std::getline(stream, item, ',');)
            if (!item.empty())
                items.push_back(item);
        return items;
    }

    // "1M", "250K" or a plain number.
    std::size_t ParseCount(const std::string& text)
    {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // *end is the first character after the number. "250K" reads 250, scale 1000, and gives
        // 250,000; "1.5M" gives 1,500,000.
        const double scale = *end == 'M' || *end == 'm' ? 1e6 : *end == 'K' || *end == 'k' ? 1e3 : 1.0;
        // Rejects text without a number, values of zero or less, and anything left after the
        // number or its one-letter suffix.
        if (end == text.c_str() || value <= 0 || (scale != 1.0 ? end[1] != '\0' : *end != '\0'))
            throw std::invalid_argument("not a triangle count: \"" + text + "\" (e.g. 1M, 250K, 40000)");
        return std::size_t(value * scale);
    }

    // As many threads as the OpenCL device runs: the CPUs this process may
    // use, or fewer where POCL_MAX_PTHREAD_COUNT says so.
    int DeviceThreads()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        int threads = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
        // The variable can only lower the count. Text that isn't a positive number makes atoi
        // return 0 or less and is ignored.
        if (const char* limit = std::getenv("POCL_MAX_PTHREAD_COUNT"))
            if (std::atoi(limit) > 0)
                threads = std::min(threads, std::atoi(limit));
        return std::max(threads, 1);
    }

    Options ParseOptions(int argc, char** argv)
    {
        Options options;
        // Set before the arguments are read, so that --embree-threads replaces it.
        options.settings.threads = DeviceThreads();
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // Takes the next argument and moves i past it, so the loop doesn't read an option's
            // value as an option.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--triangles")
            {
                // A given list replaces the default sizes instead of adding to them.
                options.sizes.clear();
                for (const std::string& item : SplitList(value()))
                    options.sizes.push_back(ParseCount(item));
            }
            else if (arg == "--sides")
                options.sides = SplitList(value());
            else if (arg == "--frames")
                options.settings.frames = std::max(1, std::atoi(value().c_str()));
            else if (arg == "--embree-threads")
                options.settings.threads = std::max(1, std::atoi(value().c_str()));
            else if (arg == "--help")
            {
                std::printf("lumivex-scale [--triangles 1M,10M] [--sides bvh,kd,multilevel-node,multilevel-tiles,\n"
                            "              embree-medium,embree-high]\n"
                            "              [--frames N] [--embree-threads N]\n"
                            "Run from a run-time directory (build/). Each side runs in a process of its own.\n");
                std::exit(0);
            }
            else
                throw std::invalid_argument("unknown option " + arg + " (--help lists them)");
        }
        // Side names aren't checked here: RunSide rejects an unknown one in the child, and its row
        // is then printed as failed.
        return options;
    }

    // Runs one side in a child process; false when it failed (its reason is on standard error).
    bool RunInChild(const std::string& side, const RunSettings& settings, RunFigures& figures)
    {
        // The figures travel through this pipe as the raw bytes of RunFigures. That works because
        // it holds only plain numbers and both ends are the same program; a string or vector
        // member would not survive the trip.
        int channel[2];
        if (pipe(channel) != 0)
            throw std::runtime_error("pipe failed");
        // Text still in the buffer would be copied into the child and could be printed twice.
        std::fflush(stdout);
        // The parent never initializes Lumivex itself, so each child starts the library afresh and
        // its baseline is free of earlier runs.
        const pid_t child = fork();
        if (child < 0)
            throw std::runtime_error("fork failed");
        if (child == 0)
        {
            close(channel[0]);
            // Set before RunSide starts the library, and only in the child's environment. A value
            // that is already there is kept.
            if (!std::getenv("LUMIVEX_QUIET"))
                setenv("LUMIVEX_QUIET", "1", 1);
            int status = 1;
            try
            {
                const RunFigures measured = LumivexScale::RunSide(side, settings);
                // The exit status reports success only if the whole struct went into the pipe.
                status = write(channel[1], &measured, sizeof(measured)) == ssize_t(sizeof(measured)) ? 0 : 1;
            }
            catch (const std::exception& error)
            {
                std::fprintf(stderr, "lumivex-scale: %s at %zu triangles: %s\n", side.c_str(), settings.triangles,
                             error.what());
            }
            // _exit skips the exit handlers and the stdio buffers inherited from the parent, which
            // are the parent's to run and flush.
            _exit(status);
        }
        // The parent's copy of the write end must be closed before reading. Otherwise a child that
        // died without writing would never produce an end of file, and the read would wait for
        // ever.
        close(channel[1]);
        // Blocks until the child has measured everything or ended. The struct is far below the
        // size a pipe writes in one piece, so one read receives all of it.
        const bool read_all = read(channel[0], &figures, sizeof(figures)) == ssize_t(sizeof(figures));
        close(channel[0]);
        int status = 0;
        // Collects the child, so finished runs don't pile up as zombies and one side has ended
        // before the next begins.
        waitpid(child, &status, 0);
        // A child that crashes after writing its figures still counts as failed.
        return read_all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
}

int main(int argc, char** argv)
{
    try
    {
        const Options options = ParseOptions(argc, argv);
        std::printf("Generated height fields, camera %d x %d; Embree on %d threads; medians of %d passes.\n"
                    "bytes/tri: (peak resident - resident before the mesh) / triangles; ours includes the\n"
                    "scene's records (240 bytes per triangle) and, while it fills the scene, one node's\n"
                    "records in the caller's hands (250,000 triangles; multilevel-node: all of them, its one\n"
                    "node); Embree's includes the shared mesh.\n"
                    "scene MB: ours, peak resident once the scene is filled, before the aggregate.\n"
                    "held bytes/tri: (resident once the structure is built - resident before the mesh) /\n"
                    "triangles: what stays after the build's temporaries are gone.\n\n",
                    options.settings.width, options.settings.height, options.settings.threads,
                    options.settings.frames);
        std::printf("| triangles | side | build ms | scene ms | scene MB | peak MB | base MB | bytes/tri | held bytes/tri | "
                    "primary MRays/s | AO MRays/s | hits | occluded |\n"
                    "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        bool allRan = true;
        for (std::size_t size : options.sizes)
            for (const std::string& side : options.sides)
            {
                RunSettings settings = options.settings;
                settings.triangles = size;
                RunFigures f;
                if (!RunInChild(side, settings, f))
                {
                    // A failed row shows the size asked for, while a good one shows the generated
                    // count, such as 999,698 for 1M. The other runs go ahead.
                    std::printf("| %zu | %s | failed | | | | | | | | | | |\n", size, side.c_str());
                    allRan = false;
                    continue;
                }
                // Memory is printed in millions of bytes. With a 600 MB peak over a 100 MB
                // baseline, a million triangles come to 500 bytes each.
                std::printf("| %zu | %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.1f | %.1f | %.3f | %.3f |\n",
                            f.triangles, side.c_str(), f.buildMilliseconds, f.sceneMilliseconds,
                            f.scenePeakBytes / 1e6, f.peakBytes / 1e6,
                            f.baselineBytes / 1e6, (f.peakBytes - f.baselineBytes) / double(f.triangles),
                            (f.heldBytes - f.baselineBytes) / double(f.triangles),
                            f.primaryMillionRaysPerSecond, f.occlusionMillionRaysPerSecond, f.primaryHitShare,
                            f.occludedShare);
                // Shows each row as soon as its run ends, also when the output goes to a file.
                std::fflush(stdout);
            }
        return allRan ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        // Bad options and a failing pipe or fork end up here and stop the whole program, whereas a
        // side that fails only marks its own row.
        std::fprintf(stderr, "lumivex-scale: %s\n", error.what());
        return 1;
    }
}
