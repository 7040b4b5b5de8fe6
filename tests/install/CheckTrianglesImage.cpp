// check_triangles_image IMAGE WIDTH HEIGHT COUNT
// Passes when IMAGE is WIDTH x HEIGHT, its four corners show the same
// background colour, and the pixels of any other colour form exactly COUNT
// separate shapes, each of a sensible size: a wrong camera, a missing
// triangle, a blank or garbage image all fail, while the shading may change.

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    // Pixels are stored row by row, four bytes each with no padding, so a flat index of y * width
    // + x names the same pixel here and in ShapeSizes.
    struct Image
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        // In an image 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The pointer
        // stays valid only while rgba is not resized.
        const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    };

    // Sizes, in pixels, of the 4-connected regions that differ from background.
    std::vector<int> ShapeSizes(const Image& image, const unsigned char* background)
    {
        std::vector<char> seen(size_t(image.width) * image.height, 0);
        std::vector<int> sizes, stack;
        for (int start = 0; start < image.width * image.height; ++start)
        {
            // The match is exact on all four bytes, so a lone pixel one shade off the background
            // becomes a shape of size 1 and upsets the count.
            if (seen[start] || std::memcmp(image.At(start % image.width, start / image.width), background, 4) == 0)
                continue;
            int size = 0;
            stack.push_back(start);
            seen[start] = 1;
            while (!stack.empty())
            {
                const int pixel = stack.back();
                stack.pop_back();
                ++size;
                const int x = pixel % image.width, y = pixel / image.width;
                // Diagonal neighbours are left out, so two shapes that touch only at a corner
                // count as two.
                const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& n : neighbours)
                {
                    // Must come before the flat index is formed: x = -1 would otherwise land on
                    // the last pixel of the row above and join shapes across the image edge.
                    if (n[0] < 0 || n[1] < 0 || n[0] >= image.width || n[1] >= image.height)
                        continue;
                    const int next = n[1] * image.width + n[0];
                    if (!seen[next] && std::memcmp(image.At(n[0], n[1]), background, 4) != 0)
                    {
                        // Marked when pushed, not when popped; otherwise a pixel reached from two
                        // neighbours would be stacked and counted twice.
                        seen[next] = 1;
                        stack.push_back(next);
                    }
                }
            }
            sizes.push_back(size);
        }
        return sizes;
    }
}

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: check_triangles_image IMAGE WIDTH HEIGHT COUNT\n");
        return 2;
    }
    Image image;
    int channels = 0;
    // The final 4 makes stb_image deliver RGBA whatever the file holds; channels receives the
    // file's own count.
    unsigned char* data = stbi_load(argv[1], &image.width, &image.height, &channels, 4);
    if (data == nullptr)
    {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    image.rgba.assign(data, data + size_t(image.width) * image.height * 4);
    stbi_image_free(data);

    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), count = std::atoi(argv[4]);
    // The corner lookups below index with the expected size, so it has to equal the real one
    // first.
    if (image.width != width || image.height != height)
    {
        std::fprintf(stderr, "%s is %d x %d, expected %d x %d\n", argv[1], image.width, image.height, width, height);
        return 1;
    }
    const unsigned char* background = image.At(0, 0);
    for (const auto& corner : {image.At(width - 1, 0), image.At(0, height - 1), image.At(width - 1, height - 1)})
        if (std::memcmp(corner, background, 4) != 0)
        {
            std::fprintf(stderr, "the corners differ: no uniform background\n");
            return 1;
        }
    const std::vector<int> sizes = ShapeSizes(image, background);
    // Each shape must cover between 1/400 and 1/4 of the image: at 640 x 480, from 768 to 76800
    // pixels.
    bool sensible = int(sizes.size()) == count;
    for (int size : sizes)
        sensible = sensible && size >= width * height / 400 && size <= width * height / 4;
    std::printf("%zu shapes on the background (expected %d):", sizes.size(), count);
    for (int size : sizes)
        std::printf(" %d", size);
    std::printf(" pixels\n");
    return sensible ? 0 : 1;
}
