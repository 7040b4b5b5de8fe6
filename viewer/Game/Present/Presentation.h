#pragma once

// Puts the traced image on the window and draws the 2D overlay over it. The
// image (four floats per pixel) goes through a pixel-unpack buffer into one
// texture shown on a full-screen quad; the overlay sprites are small textured
// quads drawn with the overlay shader and alpha blending.

#include <string>

#include <GL/gl.h>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Shader.hpp>

#include "Game/GameState.h"
#include "Game/Platform/GLBufferFunctions.h"
#include "Game/Present/Hud.h"
#include "Game/Present/Sprites.h"

namespace Game
{
    class Presentation
    {
    public:
        explicit Presentation(const GLBufferFunctions& gl) : gl(gl) {}

        // Loads the overlay images and shader (a missing file leaves that
        // sprite blank, or the sprites unshaded), and makes the frame texture
        // and the unpack buffer the traced image's size, the texture holding
        // `pixels` (four floats per pixel, row 0 at the bottom).
        void Create(const float* pixels, unsigned width, unsigned height);

        // Create in two halves: the overlay, which needs only the window (the
        // loading screen draws with it before the library exists)...
        void LoadOverlay();
        // ...and the frame texture and unpack buffer, the traced image's size.
        void CreateFrameResources(const float* pixels, unsigned width, unsigned height);

        // A new window or trace size: the viewport the window's (by default
        // the trace's), the frame texture (holding `pixels`, the traced image
        // of width x height) and buffer the trace's. A trace smaller than the
        // window is shown scaled up, filtered.
        void Resize(const float* pixels, unsigned width, unsigned height, unsigned windowWidth = 0,
                    unsigned windowHeight = 0);

        // Copies the traced image in, clears, shows it (not in the menu, whose
        // background stays black) and draws the state's sprites.
        void PresentAndDrawOverlay(GameState state, float aspect, float iTime, const float* pixels, unsigned width,
                                   unsigned height);

        // The two halves of PresentAndDrawOverlay, timed apart by the profile:
        // the traced image into the frame texture...
        void UploadFrame(const float* pixels, unsigned width, unsigned height);
        // ...and the window's picture from it with the overlay of `view` (also
        // used to redraw a frame).
        void DrawFrame(const HudView& view, float aspect, float iTime);

        // Black with the title and the start-up phase under way.
        void DrawLoading(const std::string& phase, float aspect, float iTime);

        // Size in bytes of the unpack buffer (width x height x 16).
        size_t UnpackBufferBytes() const { return unpackBytes; }
        unsigned FrameWidth() const { return frameWidth; }
        unsigned FrameHeight() const { return frameHeight; }
        bool ShaderLoaded() const { return shaderLoaded; }

    private:
        void CreateFrameTexture(const float* pixels, unsigned width, unsigned height, bool scaledUp = false);
        void CreateUnpackBuffer(unsigned width, unsigned height);
        void DrawSprites(const std::vector<Sprite>& sprites, float aspect, float iTime);
        void DrawSprite(const Sprite& sprite, float aspect);

        GLBufferFunctions gl;
        GLuint overlayTextures[OverlayImageCount] = {};
        sf::Shader shader;
        bool shaderLoaded = false;
        GLuint frameTexture = 0;
        GLuint unpackBuffer = 0;
        size_t unpackBytes = 0;
        unsigned frameWidth = 0;
        unsigned frameHeight = 0;
        unsigned viewportWidth = 0; // the window's size
        unsigned viewportHeight = 0;
    };

    // The window's back buffer as an opaque image, top row first.
    sf::Image CaptureBackBuffer(unsigned width, unsigned height);
}
