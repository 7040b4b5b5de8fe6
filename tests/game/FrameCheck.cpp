// Looks at a screenshot of the viewer the way the end-to-end test needs:
//   game_frame_check menu FILE     black background with the menu's sprites
//   game_frame_check playing FILE  a traced scene fills the window, crosshair at the centre
// Prints what it measured; exits 0 when the frame is as expected, 1 otherwise.

#include <cstdio>
#include <cstring>

#include <SFML/Graphics/Image.hpp>

namespace
{
    bool IsBlack(const sf::Color& c) { return c.r < 8 && c.g < 8 && c.b < 8; }
    bool IsBright(const sf::Color& c) { return c.r > 120 || c.g > 120 || c.b > 120; }
}

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "menu") != 0 && std::strcmp(argv[1], "playing") != 0))
    {
        std::fprintf(stderr, "usage: game_frame_check menu|playing FILE\n");
        return 2;
    }
    sf::Image image;
    if (!image.loadFromFile(argv[2]))
        return 2;
    const sf::Vector2u size = image.getSize();
    unsigned black = 0;
    unsigned bright = 0;
    for (unsigned y = 0; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x)
        {
            sf::Color c = image.getPixel(x, y);
            black += IsBlack(c);
            bright += IsBright(c);
        }
    const double total = static_cast<double>(size.x) * size.y;
    const double blackShare = black / total;
    const double brightShare = bright / total;
    std::printf("%s: %ux%u, %.1f%% black, %.1f%% bright\n", argv[2], size.x, size.y, 100 * blackShare,
                100 * brightShare);

    if (std::strcmp(argv[1], "menu") == 0)
    {
        // The sprites cover a few percent of the window; the rest stays black.
        bool ok = blackShare > 0.80 && brightShare > 0.005;
        // Nothing of the trace shows at the window's edges.
        for (unsigned x = 0; x < size.x; ++x)
            ok = ok && IsBlack(image.getPixel(x, 0)) && IsBlack(image.getPixel(x, size.y - 1));
        return ok ? 0 : 1;
    }

    // Playing: the traced image covers the window (sky, walls, floor are all
    // lit), and the crosshair's ring stands out around the centre.
    unsigned crosshair = 0;
    const int cx = static_cast<int>(size.x / 2);
    const int cy = static_cast<int>(size.y / 2);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx)
            crosshair += IsBright(image.getPixel(static_cast<unsigned>(cx + dx), static_cast<unsigned>(cy + dy)));
    std::printf("crosshair: %u bright pixels around the centre\n", crosshair);
    return blackShare < 0.20 && crosshair > 4 ? 0 : 1;
}
