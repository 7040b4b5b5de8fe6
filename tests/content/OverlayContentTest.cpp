// The overlay: the images with transparent backgrounds, shaped like the sprites that show
// them (the stretched panel, the cut health bar, the glyph sheet and the full-view red flash aside), and two shaders that compile as GLSL 1.20 with the uniforms the game sets.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <SFML/Window/Context.hpp>

#include "../support/CiSkip.h"

namespace
{
    struct Overlay
    {
        const char* file;
        float width, height; // sprite size in the placement table
    };

    // Sizes are in units of half the window width, so a sprite shows w : h on screen.
    float ScreenAspect(const Overlay& o)
    {
        // A sprite of 0.5 by 0.125 gives 4, so its image should be about four times as wide as it
        // is high.
        return o.width / o.height;
    }

    class OverlayImage : public testing::TestWithParam<Overlay>
    {
    };

    // A file that cannot be opened gives an empty string, so the failure shows up in the caller's
    // text checks.
    std::string ReadFile(const char* path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
}

TEST_P(OverlayImage, HasATransparentBackgroundAndTheSpriteShape)
{
    const Overlay& o = GetParam();
    sf::Image image;
    // The assert ends the test on a failed load, because the division by size.y and the corner at
    // size.x - 1 need an image with pixels.
    ASSERT_TRUE(image.loadFromFile(std::string("Data/UI/") + o.file));
    const sf::Vector2u size = image.getSize();
    // The tolerance is absolute: a 4 : 1 sprite may range from 3.65 to 4.35, a square one from
    // 0.65 to 1.35.
    EXPECT_NEAR(static_cast<float>(size.x) / size.y, ScreenAspect(o), 0.35f) << "stretched on screen";
    for (const sf::Vector2u corner : {sf::Vector2u(0, 0), sf::Vector2u(size.x - 1, 0), sf::Vector2u(0, size.y - 1),
                                      sf::Vector2u(size.x - 1, size.y - 1)})
        EXPECT_EQ(image.getPixel(corner.x, corner.y).a, 0) << "corner " << corner.x << ", " << corner.y;
    unsigned opaque = 0;
    for (unsigned y = 0; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x)
            opaque += image.getPixel(x, y).a > 200;
    // More than one pixel in fifty must be nearly opaque. An image of 512 by 128, for example,
    // needs over 1310 of them.
    EXPECT_GT(opaque, size.x * size.y / 50) << "nothing visible";
}

INSTANTIATE_TEST_SUITE_P(Sprites, OverlayImage,
                         testing::Values(Overlay{"ui_newgame.png", 0.5f, 0.125f}, Overlay{"ui_exit.png", 0.5f, 0.125f},
                                         Overlay{"ui_win.png", 0.5f, 0.125f}, Overlay{"ui_lose.png", 0.5f, 0.125f},
                                         Overlay{"ui_redevaz.png", 0.15f, 0.15f},
                                         Overlay{"ui_game.png", 0.75f, 0.375f},
                                         Overlay{"ui_crosshair.png", 0.05f, 0.05f},
                                         Overlay{"ui_health.png", 0.09f, 0.09f}, Overlay{"ui_demon.png", 0.09f, 0.09f},
                                         Overlay{"ui_hitmark.png", 0.1f, 0.1f},
                                         Overlay{"ui_damage.png", 0.64f, 0.16f},
                                         Overlay{"ui_flash.png", 0.2f, 0.2f}),
                         [](const testing::TestParamInfo<Overlay>& info) {
                             std::string name = info.param.file;
                             return name.substr(3, name.find('.') - 3);
                         });

// The gun fills the view's lower right quarter from its corner: transparent
// elsewhere, and solid where the game puts the muzzle flash (0.514, 0.580 of
// the image from its lower left, as tools/assets/gun.py reports).
TEST(OverlayGun, ComesInFromTheCornerWithItsMuzzleWhereTheFlashGoes)
{
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile("Data/UI/ui_gun.png"));
    const sf::Vector2u size = image.getSize();
    EXPECT_NEAR(4.0f / 3.0f, static_cast<float>(size.x) / size.y, 0.01f);
    for (const sf::Vector2u corner : {sf::Vector2u(0, 0), sf::Vector2u(size.x - 1, 0), sf::Vector2u(0, size.y - 1)})
        EXPECT_EQ(0, image.getPixel(corner.x, corner.y).a) << "corner " << corner.x << ", " << corner.y;
    EXPECT_GT(image.getPixel(size.x - 2, size.y - 2).a, 200) << "held from the lower right";
    const unsigned muzzleX = static_cast<unsigned>(0.514f * size.x);
    const unsigned muzzleY = static_cast<unsigned>((1.0f - 0.580f) * size.y);
    EXPECT_GT(image.getPixel(muzzleX, muzzleY).a, 200) << "the flash would float in the air";
}

TEST(OverlayShaders, DeclareVersion120AndTheGamesUniforms)
{
    const std::string vertex = ReadFile("Data/Shader/ui.vert"), fragment = ReadFile("Data/Shader/ui.frag");
    // With a start position of 0, rfind can match only at the very beginning, so nothing may
    // precede the directive.
    EXPECT_EQ(vertex.rfind("#version 120", 0), 0u);
    EXPECT_EQ(fragment.rfind("#version 120", 0), 0u);
    EXPECT_NE(vertex.find("gl_MultiTexCoord0"), std::string::npos);
    // The declarations are compared as exact text, so a change of spacing in the shader fails here
    // too.
    for (const char* uniform : {"uniform sampler2D texture;", "uniform float iTime;", "uniform vec2 iResolution;"})
        EXPECT_NE(fragment.find(uniform), std::string::npos) << uniform;
}

TEST(OverlayShaders, CompileAndLink)
{
    if (!std::getenv("DISPLAY"))
        SKIP_OUTSIDE_CI("needs an X display (the test script provides Xvfb)");
    // Stays alive to the end of the test, so that the shader is compiled and its uniforms are set
    // while a context exists.
    sf::Context context;
    if (!sf::Shader::isAvailable())
        SKIP_OUTSIDE_CI("no GLSL support in this OpenGL context");
    sf::Shader shader;
    ASSERT_TRUE(shader.loadFromFile("Data/Shader/ui.vert", "Data/Shader/ui.frag"));
    // CurrentTexture stands for the texture of whatever is being drawn, so no texture has to be
    // loaded here.
    shader.setUniform("texture", sf::Shader::CurrentTexture);
    shader.setUniform("iTime", 1.5f);
    shader.setUniform("iResolution", sf::Glsl::Vec2(640.0f, 480.0f));
}
