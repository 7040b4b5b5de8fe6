// Looks at a screenshot of the viewer the way the end-to-end test needs:
//   game_frame_check menu FILE       black background with the menu's sprites
//   game_frame_check playing FILE    a traced scene fills the window, crosshair at the centre
//   game_frame_check health FILE     prints the length in pixels of the health bar's fill
//   game_frame_check endscreen FILE  the figures and the prompt stand in white under the message
//   game_frame_check equal A B       the two frames are the same, pixel for pixel
//   game_frame_check opaque FILE     no pixel is even partly transparent (as on screen)
// Prints what it measured; exits 0 when the frame is as expected, 1 otherwise.

#include <cstdio>
#include <cstring>

#include <SFML/Graphics/Image.hpp>

namespace
{
    bool IsBlack(const sf::Color& c) { return c.r < 8 && c.g < 8 && c.b < 8; }
    bool IsBright(const sf::Color& c) { return c.r > 120 || c.g > 120 || c.b > 120; }
    bool IsWhite(const sf::Color& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
    // The health bar's red-to-amber fill.
    bool IsBarRed(const sf::Color& c) { return c.r > 100 && c.r > 2 * c.g && c.r > 2 * c.b; }

    // A row or band of the window given in normalised device coordinates (y up).
    unsigned RowAt(const sf::Vector2u& size, float ndcY)
    {
        return static_cast<unsigned>((1.0f - ndcY) * 0.5f * static_cast<float>(size.y));
    }
    unsigned ColumnAt(const sf::Vector2u& size, float ndcX)
    {
        return static_cast<unsigned>((ndcX + 1.0f) * 0.5f * static_cast<float>(size.x));
    }

    int Menu(const sf::Image& image, double blackShare, double brightShare)
    {
        const sf::Vector2u size = image.getSize();
        // The sprites cover a few percent of the window; the rest stays black.
        bool ok = blackShare > 0.80 && brightShare > 0.005;
        // Nothing of the trace shows at the window's edges.
        for (unsigned x = 0; x < size.x; ++x)
            ok = ok && IsBlack(image.getPixel(x, 0)) && IsBlack(image.getPixel(x, size.y - 1));
        return ok ? 0 : 1;
    }

    int Playing(const sf::Image& image, double blackShare)
    {
        // The traced image covers the window (sky, walls, floor are all lit),
        // and the crosshair's ring stands out around the centre.
        const sf::Vector2u size = image.getSize();
        unsigned crosshair = 0;
        const int cx = static_cast<int>(size.x / 2);
        const int cy = static_cast<int>(size.y / 2);
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                crosshair += IsBright(image.getPixel(static_cast<unsigned>(cx + dx), static_cast<unsigned>(cy + dy)));
        std::printf("crosshair: %u bright pixels around the centre\n", crosshair);
        return blackShare < 0.20 && crosshair > 4 ? 0 : 1;
    }

    int Health(const sf::Image& image)
    {
        // The bar lies along the bottom line of the play view, right of the heart.
        const sf::Vector2u size = image.getSize();
        const unsigned y = RowAt(size, -0.88f);
        unsigned length = 0;
        for (unsigned x = ColumnAt(size, -0.85f); x < ColumnAt(size, -0.3f); ++x)
            length += IsBarRed(image.getPixel(x, y));
        std::printf("health bar: %u px\n", length);
        return 0;
    }

    unsigned WhiteInBand(const sf::Image& image, float ndcY, float halfHeight)
    {
        const sf::Vector2u size = image.getSize();
        unsigned count = 0;
        for (unsigned y = RowAt(size, ndcY + halfHeight); y <= RowAt(size, ndcY - halfHeight); ++y)
            for (unsigned x = ColumnAt(size, -0.8f); x < ColumnAt(size, 0.8f); ++x)
                count += IsWhite(image.getPixel(x, y));
        return count;
    }

    int EndScreen(const sf::Image& image)
    {
        // Glyphs are white in a black edge over a dark panel: white there is text.
        const unsigned figures = WhiteInBand(image, -0.12f, 0.05f);
        const unsigned prompt = WhiteInBand(image, -0.3f, 0.06f);
        std::printf("end screen: %u white pixels on the figures' line, %u on the prompt's\n", figures, prompt);
        return figures > 200 && prompt > 200 ? 0 : 1;
    }

    int Opaque(const sf::Image& image)
    {
        const sf::Vector2u size = image.getSize();
        unsigned seeThrough = 0;
        for (unsigned y = 0; y < size.y; ++y)
            for (unsigned x = 0; x < size.x; ++x)
                seeThrough += image.getPixel(x, y).a != 255;
        std::printf("%u pixels not opaque\n", seeThrough);
        return seeThrough == 0 ? 0 : 1;
    }

    int Equal(const char* first, const char* second)
    {
        sf::Image a, b;
        if (!a.loadFromFile(first) || !b.loadFromFile(second))
            return 2;
        if (a.getSize() != b.getSize())
        {
            std::printf("sizes differ\n");
            return 1;
        }
        const size_t bytes = static_cast<size_t>(a.getSize().x) * a.getSize().y * 4;
        size_t differing = 0;
        for (size_t i = 0; i < bytes; ++i)
            differing += a.getPixelsPtr()[i] != b.getPixelsPtr()[i];
        std::printf("%zu of %zu bytes differ\n", differing, bytes);
        return differing == 0 ? 0 : 1;
    }
}

int main(int argc, char** argv)
{
    const char* modes[] = {"menu", "playing", "health", "endscreen", "opaque", "equal"};
    bool known = false;
    for (const char* mode : modes)
        known = known || (argc >= 2 && std::strcmp(argv[1], mode) == 0);
    const bool pair = known && std::strcmp(argv[1], "equal") == 0;
    if (!known || argc != (pair ? 4 : 3))
    {
        std::fprintf(stderr, "usage: game_frame_check menu|playing|health|endscreen|opaque FILE, or equal A B\n");
        return 2;
    }
    if (pair)
        return Equal(argv[2], argv[3]);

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
        return Menu(image, blackShare, brightShare);
    if (std::strcmp(argv[1], "playing") == 0)
        return Playing(image, blackShare);
    if (std::strcmp(argv[1], "health") == 0)
        return Health(image);
    if (std::strcmp(argv[1], "opaque") == 0)
        return Opaque(image);
    return EndScreen(image);
}
