// The overlay's layout, the OpenGL capability check, and the presentation's
// resize and picture in a real window.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include <SFML/Window/Window.hpp>

#include "Game/Bridge/RenderBridge.h"
#include "Game/Platform/GLBufferFunctions.h"
#include "Game/Present/Presentation.h"
#include "Game/Present/Sprites.h"
#include "Game/ViewSize.h"
#include "Lumivex/Lumivex.h"

using namespace Game;

// What a player sees of each state's overlay, on the game's 640 x 480 view:
// the menu's title and entries centred, the marker just left of the selected
// entry, level with it; one message or the crosshair at the centre otherwise.
TEST(Sprites, WhatEachStateShows)
{
    const float aspect = 640.0f / 480.0f;
    // An exact comparison with 0 works because the layout sets cx to a constant, not a computed
    // value.
    auto centred = [](const Sprite& s) { return s.cx == 0.0f; };
    struct MenuCase
    {
        GameState state;
        OverlayImage selected;
    } menus[] = {{MenuNewGame, NewGameEntry}, {MenuExit, ExitEntry}};
    for (const MenuCase& c : menus)
    {
        SCOPED_TRACE(c.state);
        std::vector<Sprite> menu = SpritesFor(c.state);
        // The checks below index up to menu[3], so a wrong count has to end the test here.
        ASSERT_EQ(4u, menu.size());
        std::vector<OverlayImage> images;
        for (const Sprite& s : menu)
            images.push_back(s.image);
        // The marker is drawn before the entries, the title first.
        EXPECT_EQ((std::vector<OverlayImage>{Title, SelectionMarker, NewGameEntry, ExitEntry}), images);
        EXPECT_TRUE(centred(menu[0]) && centred(menu[2]) && centred(menu[3])) << "title and entries centred";
        EXPECT_GT(menu[0].cy, menu[2].cy) << "the title above the entries";
        EXPECT_GT(menu[2].cy, menu[3].cy) << "NEW GAME above EXIT";

        const Sprite& entry = c.selected == NewGameEntry ? menu[2] : menu[3];
        const SpriteQuad marker = PlaceSprite(menu[1], aspect);
        const SpriteQuad item = PlaceSprite(entry, aspect);
        EXPECT_FLOAT_EQ(entry.cy, menu[1].cy) << "the marker level with the selected entry";
        // The marker may touch the entry but not overlap it; the small tolerance absorbs float
        // rounding.
        EXPECT_LE(marker.right, item.left + 1e-6f) << "the marker does not cover the entry";
        // Together with the line above this bounds the gap: 0.05 of a range of 2 is 16 pixels on a
        // window 640 wide.
        EXPECT_GT(marker.right, item.left - 0.05f) << "the marker right beside the entry";
        EXPECT_GE(marker.left, -1.0f) << "the marker on screen";
    }

    struct Case
    {
        GameState state;
        // The value 9 is cast in to exercise the fallback, which shows the crosshair just as
        // Playing does.
        OverlayImage image;
    } single[] = {{Playing, Crosshair}, {Won, WinMessage}, {Lost, LoseMessage}, {static_cast<GameState>(9), Crosshair}};
    for (const Case& c : single)
    {
        std::vector<Sprite> sprites = SpritesFor(c.state);
        ASSERT_EQ(1u, sprites.size()) << c.state;
        EXPECT_EQ(c.image, sprites[0].image) << c.state;
        EXPECT_TRUE(centred(sprites[0])) << c.state;
        const SpriteQuad quad = PlaceSprite(sprites[0], aspect);
        EXPECT_TRUE(quad.bottom > -1.0f && quad.top < 1.0f) << c.state;
    }
    const SpriteQuad crosshair = PlaceSprite(SpritesFor(Playing)[0], aspect);
    // Bottom and top cancel out only when the quad's vertical middle is 0; the loop above has
    // already checked the horizontal one.
    EXPECT_FLOAT_EQ(0.0f, crosshair.bottom + crosshair.top) << "the crosshair where the gun points";
}

TEST(Sprites, SquareSpritesStaySquareOnAnyWindow)
{
    const Sprite marker{SelectionMarker, -0.325f, -0.6f, 0.15f, 0.15f};
    // One ordinary window, one very wide and one very tall, so a correction that works in only one
    // direction fails.
    for (auto [width, height] : {std::pair{640, 480}, std::pair{1024, 300}, std::pair{300, 900}})
    {
        SpriteQuad quad = PlaceSprite(marker, static_cast<float>(width) / height);
        // Device coordinates span 2 units across the window, hence the half: an extent of 0.15 on
        // a height of 480 is 36 pixels.
        float pixelsWide = (quad.right - quad.left) * 0.5f * width;
        float pixelsHigh = (quad.top - quad.bottom) * 0.5f * height;
        EXPECT_NEAR(pixelsWide, pixelsHigh, 1e-3f) << width << " x " << height;
        EXPECT_NEAR(-0.6f, 0.5f * (quad.top + quad.bottom), 1e-6f);
    }
}

TEST(GLBufferFunctions, ContextsWithPixelBufferObjects)
{
    struct Case
    {
        const char* version;
        const char* extensions;
        // Pixel buffer objects are core from OpenGL 2.1, so there the version alone decides and
        // the extension list may be empty or null. Older contexts need the extension by its exact
        // name: the two lookalikes at 1.1.0 would fool a plain substring search. A null version
        // counts as no support.
        bool expected;
    } cases[] = {
        {"2.1 Mesa 22.3.6", "", true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", nullptr, true},
        {"2.0", "GL_ARB_texture_float", false},
        {"1.4", "GL_ARB_vertex_buffer_object GL_ARB_pixel_buffer_object", true},
        {"1.1.0", "GL_EXT_pixel_buffer_object_x GL_ARB_pixel_buffer_objects", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, HasPixelBufferObjects(c.version, c.extensions))
            << (c.version ? c.version : "null") << " / " << (c.extensions ? c.extensions : "null");
}

TEST(Presentation, ResizeRemakesTextureBufferAndAspect)
{
    // The window brings the OpenGL context with it, so it has to exist before the buffer functions
    // are loaded and must outlive the presentation.
    sf::Window window(sf::VideoMode(640, 480, 32), "Presentation test", sf::Style::Default, sf::ContextSettings());
    GLBufferFunctions gl;
    std::string error;
    ASSERT_TRUE(LoadGLBufferFunctions(gl, error)) << error;
    Lumivex::Context::Initialize(Lumivex::Context::CPU);
    {
        // The inner scope destroys the presentation and the bridge before Context::Release runs at
        // the end of the test.
        RenderBridge bridge({640, 480, 3, 16, 1}); // the game's view with a token scene and atlas
        Presentation presentation(gl);
        presentation.Create(bridge.Pixels(), bridge.Width(), bridge.Height());
        // A pixel takes 16 bytes, four floats of four bytes each, so this view needs 4,915,200
        // bytes and the resized one 960,000.
        EXPECT_EQ(640u * 480u * 16u, presentation.UnpackBufferBytes());
        EXPECT_TRUE(presentation.ShaderLoaded()) << "Data/Shader/ui.vert and ui.frag";

        Engine::PerspectiveCamera camera({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 1.047197f, 640.0f / 480, 1, 1000,
                                         0);
        // Set by hand so that the check after the resize can see it being cleared.
        camera.projectionValid = true;
        ASSERT_TRUE(ResizeView(presentation, bridge, camera, 300, 200));
        EXPECT_EQ(300u, bridge.Width());
        EXPECT_EQ(200u, bridge.Height());
        EXPECT_EQ(300u * 200u * 16u, presentation.UnpackBufferBytes());
        // 300 / 200 is exactly 1.5 in a float, so plain equality is enough.
        EXPECT_EQ(1.5f, camera.aspect);
        EXPECT_FALSE(camera.projectionValid);
        GLint width = 0;
        GLint height = 0;
        // This queries whichever texture is bound, so the check relies on ResizeView leaving the
        // remade texture bound to GL_TEXTURE_2D.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(300, width);
        EXPECT_EQ(200, height);

        // A minimised window reports 0 x 0: nothing changes.
        EXPECT_FALSE(ResizeView(presentation, bridge, camera, 0, 0));
        // One zero side is enough to refuse: with a height of 0 the aspect would be a division by
        // zero.
        EXPECT_FALSE(ResizeView(presentation, bridge, camera, 300, 0));
        EXPECT_EQ(300u, bridge.Width());
        EXPECT_EQ(1.5f, camera.aspect);

        // A whole frame goes through the new buffer without complaint from OpenGL.
        std::vector<float> pixels;
        for (int pixel = 0; pixel < 300 * 200; ++pixel)
            pixels.insert(pixels.end(), {0.25f, 0.5f, 0.75f, 1.0f});
        presentation.PresentAndDrawOverlay(Playing, camera.aspect, 0.0f, pixels.data(), 300, 200);
        // OpenGL keeps an error until it is read, so one raised by an earlier call and not yet
        // fetched would show up here too.
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
        sf::Image frame = CaptureBackBuffer(300, 200);
        // Pixel (5, 5) lies far from the crosshair at the centre, so it shows the traced image
        // alone.
        sf::Color corner = frame.getPixel(5, 5);
        // The floats are scaled by 255: 0.25 gives 63.75, 0.5 gives 127.5 and 0.75 gives 191.25.
        // The tolerance of 1 allows for either way of rounding.
        EXPECT_NEAR(64, corner.r, 1);
        EXPECT_NEAR(128, corner.g, 1);
        EXPECT_NEAR(191, corner.b, 1);
    }
    Lumivex::Context::Release();
}

// The gun's image is opaque along its bottom and right edges and clear along
// its top and left; a 1280-wide window magnifies it, so the filter reaches
// half a texel past the image at the sprite's edges. There the window shows
// the trace under the gun (uniform, at half the window's side), not a faint
// line of the image's far side.
TEST(Presentation, OverlayImagesDoNotBleedAcrossTheirEdges)
{
    constexpr unsigned WindowWidth = 1280;
    constexpr unsigned WindowHeight = 720;
    sf::Window window(sf::VideoMode(WindowWidth, WindowHeight, 32), "Presentation test", sf::Style::Default,
                      sf::ContextSettings());
    GLBufferFunctions gl;
    std::string error;
    ASSERT_TRUE(LoadGLBufferFunctions(gl, error)) << error;
    const TraceSize trace = ScaledTraceSize(WindowWidth, WindowHeight, 0.5f);
    std::vector<float> pixels;
    for (unsigned pixel = 0; pixel < trace.width * trace.height; ++pixel)
        pixels.insert(pixels.end(), {0.1f, 0.1f, 0.1f, 1.0f});
    Presentation presentation(gl);
    presentation.Create(pixels.data(), trace.width, trace.height);
    presentation.Resize(pixels.data(), trace.width, trace.height, WindowWidth, WindowHeight);
    presentation.UploadFrame(pixels.data(), trace.width, trace.height);
    HudView view;
    view.state = Playing;
    const float aspect = static_cast<float>(WindowWidth) / WindowHeight;
    presentation.DrawFrame(view, aspect, 0.0f);
    const sf::Image frame = CaptureBackBuffer(WindowWidth, WindowHeight);

    // The gun's quad, in window pixels from the top left.
    const std::vector<Sprite> sprites = OverlaySprites(view, aspect);
    ASSERT_EQ(Gun, sprites[0].image);
    const SpriteQuad gun = PlaceSprite(sprites[0], aspect);
    const unsigned left = static_cast<unsigned>(std::lround((gun.left + 1.0f) * 0.5f * WindowWidth));
    const unsigned top = static_cast<unsigned>(std::lround((1.0f - gun.top) * 0.5f * WindowHeight));
    const sf::Color traced = frame.getPixel(10, 10);
    struct Edge
    {
        const char* name;
        unsigned x0, y0, dx, dy, count; // a run of pixels inside the sprite's edge, clear in the image
    } edges[] = {{"top", WindowWidth * 4 / 5, top, 1, 0, WindowWidth / 5},
                 {"left", left, WindowHeight - 60, 0, 1, 60}};
    for (const Edge& edge : edges)
    {
        unsigned worst = 0;
        for (unsigned i = 0; i < edge.count; ++i)
        {
            const sf::Color c = frame.getPixel(edge.x0 + i * edge.dx, edge.y0 + i * edge.dy);
            worst = std::max({worst, static_cast<unsigned>(std::abs(c.r - traced.r)),
                              static_cast<unsigned>(std::abs(c.g - traced.g)),
                              static_cast<unsigned>(std::abs(c.b - traced.b))});
        }
        EXPECT_LE(worst, 1u) << "the gun's " << edge.name << " edge differs from the trace under it";
    }
}
