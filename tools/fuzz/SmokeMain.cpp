// Stands in for libFuzzer's main in the ordinary build, so the test suite can
// run each fuzz target briefly: every input of the target's kept corpus once,
// then blind mutations of them (bit flips, bytes set to edge values, cuts,
// repeated and dropped chunks) from a fixed seed, up to the given number of
// executions. It is neither coverage-guided nor sanitized (tools/fuzz/run.sh
// is both); it shows that what the corpus reaches still neither crashes,
// hangs nor throws. A crashing input is written to
// fuzz-smoke-crash-<pid> in the working directory first.
// Usage: fuzz_smoke_<target> CORPUS_DIR EXECUTIONS

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
    const std::vector<uint8_t>* gCurrent = nullptr;
    char gCrashPath[64];

    // Only async-signal-safe calls: the process is already broken.
    void SaveCurrentInput(int signal)
    {
        if (gCurrent != nullptr)
        {
            int file = open(gCrashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file >= 0)
            {
                if (write(file, gCurrent->data(), gCurrent->size()) < 0)
                {
                }
                close(file);
            }
        }
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    void Run(const std::vector<uint8_t>& input)
    {
        gCurrent = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
        gCurrent = nullptr;
    }

    std::vector<uint8_t> Mutate(std::vector<uint8_t> input, std::mt19937& random)
    {
        auto below = [&](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };
        static const uint8_t kEdgeBytes[] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff};
        const int count = 1 + int(below(4));
        for (int m = 0; m < count; ++m)
        {
            const size_t size = input.size();
            switch (below(5))
            {
            case 0: // flip a bit
                if (size > 0)
                    input[below(size)] ^= uint8_t(1u << below(8));
                break;
            case 1: // an edge value
                if (size > 0)
                    input[below(size)] = kEdgeBytes[below(sizeof kEdgeBytes)];
                break;
            case 2: // cut the end off
                input.resize(below(size + 1));
                break;
            case 3: // repeat a chunk somewhere (bounded, so inputs stay small)
                if (size > 0 && size < 65536)
                {
                    const size_t from = below(size);
                    const size_t length = 1 + below(std::min<size_t>(size - from, 64));
                    const std::vector<uint8_t> chunk(input.begin() + long(from), input.begin() + long(from + length));
                    input.insert(input.begin() + long(below(size + 1)), chunk.begin(), chunk.end());
                }
                break;
            default: // drop a chunk
                if (size > 0)
                {
                    const size_t from = below(size);
                    const size_t length = 1 + below(std::min<size_t>(size - from, 64));
                    input.erase(input.begin() + long(from), input.begin() + long(from + length));
                }
                break;
            }
        }
        return input;
    }
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s CORPUS_DIR EXECUTIONS\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<uint8_t>> corpus;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end()); // the same order, so the same mutations, on every machine
    for (const auto& path : paths)
    {
        std::ifstream file(path, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (corpus.empty())
    {
        std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[1]);
        return 1;
    }
    const long executions = std::max<long>(std::atol(argv[2]), long(corpus.size()));

    // The code under test talks on standard output (build statistics, loader
    // lines); only the summary is shown.
    std::fflush(stdout);
    const int output = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (output >= 0 && nowhere >= 0)
        dup2(nowhere, STDOUT_FILENO);

    std::snprintf(gCrashPath, sizeof gCrashPath, "fuzz-smoke-crash-%d", int(getpid()));
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, SaveCurrentInput);
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);

    for (const std::vector<uint8_t>& input : corpus)
        Run(input);
    std::mt19937 random(19);
    for (long done = long(corpus.size()); done < executions; ++done)
        Run(Mutate(corpus[size_t(done) % corpus.size()], random));
    std::fflush(stdout);
    if (output >= 0 && nowhere >= 0)
        dup2(output, STDOUT_FILENO);
    std::printf("%ld executions: %zu corpus inputs and %ld mutations of them, no crash\n", executions,
                corpus.size(), executions - long(corpus.size()));
    return 0;
}
