// compare_png EXPECTED ACTUAL
// Passes when both images have the same size and every pixel the same RGBA
// bytes; otherwise prints how many pixels differ and the first of them.

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <cstring>

namespace
{
    // Owns the decoded pixels and frees them on every return from main; after a failed load the
    // pointer is null, which freeing ignores.
    struct Image
    {
        int width = 0, height = 0;
        unsigned char* rgba = nullptr;
        ~Image() { stbi_image_free(rgba); }
        bool Load(const char* path)
        {
            int channels = 0;
            // The final 4 forces four bytes per pixel whatever the file stores, so an opaque RGBA
            // image can equal an RGB one. The file's own channel count goes unused.
            rgba = stbi_load(path, &width, &height, &channels, 4);
            if (rgba == nullptr)
                std::fprintf(stderr, "cannot read %s: %s\n", path, stbi_failure_reason());
            return rgba != nullptr;
        }
    };
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: compare_png EXPECTED ACTUAL\n");
        return 2;
    }
    Image expected, actual;
    // Stops at the first unreadable file, so a bad EXPECTED hides a bad ACTUAL.
    if (!expected.Load(argv[1]) || !actual.Load(argv[2]))
        return 1;
    if (expected.width != actual.width || expected.height != actual.height)
    {
        std::printf("sizes differ: %d x %d expected, %d x %d\n", expected.width, expected.height, actual.width,
                    actual.height);
        return 1;
    }
    // The sizes match by now, so one count and one index serve both images.
    const long pixels = long(expected.width) * expected.height;
    // -1 means no difference yet, since pixel 0 can itself differ.
    long differing = 0, first = -1;
    for (long i = 0; i < pixels; ++i)
        if (std::memcmp(expected.rgba + 4 * i, actual.rgba + 4 * i, 4) != 0)
        {
            if (first < 0)
                first = i;
            ++differing;
        }
    if (differing == 0)
    {
        std::printf("identical: %d x %d, every pixel equal\n", expected.width, expected.height);
        return 0;
    }
    const unsigned char* a = expected.rgba + 4 * first;
    const unsigned char* b = actual.rgba + 4 * first;
    // Turns the index into column and row, counted from the top left: at width 64, index 135 is
    // (7, 2).
    std::printf("%ld of %ld pixels differ; the first at (%ld, %ld): %d %d %d %d expected, %d %d %d %d\n", differing,
                pixels, first % expected.width, first / expected.width, a[0], a[1], a[2], a[3], b[0], b[1], b[2],
                b[3]);
    return 1;
}
