#include "Game/Present/Presentation.h"

#include "Game/Startup/DataFile.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace Game
{
    namespace
    {
        constexpr GLenum PixelUnpackBuffer = 0x88EC; // GL_PIXEL_UNPACK_BUFFER
        constexpr GLenum DynamicDraw = 0x88E8;       // GL_DYNAMIC_DRAW
        constexpr GLenum WriteOnly = 0x88B9;         // GL_WRITE_ONLY
        constexpr GLint ClampToEdge = 0x812F;        // GL_CLAMP_TO_EDGE (past Windows' OpenGL 1.1 header)
        constexpr size_t BytesPerPixel = 16;         // four 32-bit floats

        GLuint LoadOverlayTexture(const char* path)
        {
            sf::Image image;
            bool loaded = image.loadFromFile(path); // a missing image leaves an empty texture
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            if (loaded)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.getSize().x),
                             static_cast<GLsizei>(image.getSize().y), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             image.getPixelsPtr());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // No sprite tiles its image; a magnified sprite's edge pixels
            // reach half a texel past the image, which must find the image's
            // own edge, not the far side (the gun's opaque bottom row would
            // show as a line along its clear top).
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ClampToEdge);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ClampToEdge);
            return name;
        }
    }

    void Presentation::Create(const float* pixels, unsigned width, unsigned height)
    {
        // The loading screen needs only this first half, since DrawLoading uses neither the frame
        // texture nor the unpack buffer.
        LoadOverlay();
        CreateFrameResources(pixels, width, height);
    }

    void Presentation::LoadOverlay()
    {
        // Each texture sits at its image's index, which DrawSprite uses to look it up.
        for (int image = 0; image < OverlayImageCount; ++image)
            overlayTextures[image] = LoadOverlayTexture(OverlayImageFiles[image]);
        // The chain stops at the first unusable file; with shaderLoaded false, DrawSprites goes on
        // without a shader.
        shaderLoaded = UsableDataFile("Data/Shader/ui.vert", "shader", "drawing the overlay without it") &&
                       UsableDataFile("Data/Shader/ui.frag", "shader", "drawing the overlay without it") &&
                       shader.loadFromFile("Data/Shader/ui.vert", "Data/Shader/ui.frag");
    }

    void Presentation::CreateFrameResources(const float* pixels, unsigned width, unsigned height)
    {
        CreateFrameTexture(pixels, width, height);
        CreateUnpackBuffer(width, height);
    }

    void Presentation::CreateFrameTexture(const float* pixels, unsigned width, unsigned height, bool scaledUp)
    {
        frameWidth = width;
        frameHeight = height;
        if (viewportWidth == 0)
        {
            viewportWidth = width;
            viewportHeight = height;
        }
        glGenTextures(1, &frameTexture);
        glBindTexture(GL_TEXTURE_2D, frameTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(frameWidth), static_cast<GLsizei>(frameHeight), 0,
                     GL_RGBA, GL_FLOAT, pixels);
        // One texel per window pixel needs no filter; a scaled-up trace is
        // smoothed rather than shown in blocks.
        const GLint filter = scaledUp ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ClampToEdge);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ClampToEdge);
    }

    void Presentation::CreateUnpackBuffer(unsigned width, unsigned height)
    {
        // Widened before multiplying, so the product is not computed in unsigned. A 1280 x 720
        // view needs 14,745,600 bytes.
        unpackBytes = static_cast<size_t>(height) * width * BytesPerPixel;
        gl.genBuffers(1, &unpackBuffer);
        gl.bindBuffer(PixelUnpackBuffer, unpackBuffer);
        // Null reserves the storage without filling it; UploadFrame writes it later.
        gl.bufferData(PixelUnpackBuffer, static_cast<std::ptrdiff_t>(unpackBytes), nullptr, DynamicDraw);
        gl.bindBuffer(PixelUnpackBuffer, 0);
    }

    void Presentation::Resize(const float* pixels, unsigned width, unsigned height, unsigned windowWidth,
                              unsigned windowHeight)
    {
        if (windowWidth == 0 || windowHeight == 0)
        {
            windowWidth = width;
            windowHeight = height;
        }
        glViewport(0, 0, static_cast<GLsizei>(windowWidth), static_cast<GLsizei>(windowHeight));
        viewportWidth = windowWidth;
        viewportHeight = windowHeight;
        glDeleteTextures(1, &frameTexture);
        CreateFrameTexture(pixels, width, height, width != windowWidth || height != windowHeight);
        gl.deleteBuffers(1, &unpackBuffer);
        CreateUnpackBuffer(width, height);
    }

    void Presentation::PresentAndDrawOverlay(GameState state, float aspect, float iTime, const float* pixels,
                                             unsigned width, unsigned height)
    {
        UploadFrame(pixels, width, height);
        // Apart from the state the view keeps its defaults, so the play overlay shows full health
        // and zero demons left.
        HudView view;
        view.state = state;
        DrawFrame(view, aspect, iTime);
    }

    void Presentation::UploadFrame(const float* pixels, unsigned width, unsigned height)
    {
        const size_t bytes = static_cast<size_t>(height) * width * BytesPerPixel;

        gl.bindBuffer(PixelUnpackBuffer, unpackBuffer);
        // A driver may refuse the mapping (out of memory, lost context): the
        // frame then keeps last frame's image rather than writing through null.
        if (void* mapped = gl.mapBuffer(PixelUnpackBuffer, WriteOnly))
        {
            // Copies no more than the buffer holds, even if the frame is larger than the size it
            // was created for.
            std::memcpy(mapped, pixels, bytes < unpackBytes ? bytes : unpackBytes);
            // The buffer must be unmapped before OpenGL may read from it.
            gl.unmapBuffer(PixelUnpackBuffer);
            glBindTexture(GL_TEXTURE_2D, frameTexture);
            // With an unpack buffer bound, the null pointer means offset 0 in that buffer, not
            // missing data.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                            GL_FLOAT, nullptr);
        }
        // Left bound, it would change the meaning of the pixel pointer in later texture uploads.
        gl.bindBuffer(PixelUnpackBuffer, 0);
    }

    void Presentation::DrawFrame(const HudView& view, float aspect, float iTime)
    {
        const GameState state = view.state;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // The menu states skip the traced image and show their sprites on black.
        if (state == Playing || state == Won || state == Lost)
        {
            // The quad relies on the state DrawSprites leaves behind: no shader, no blending and a
            // white colour. A leftover shader or tint would alter the image.
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, frameTexture);
            // The first row of the image is the bottom of the view.
            glBegin(GL_TRIANGLES);
            glTexCoord2f(0, 0); glVertex2f(-1, -1);
            glTexCoord2f(1, 0); glVertex2f(1, -1);
            glTexCoord2f(1, 1); glVertex2f(1, 1);
            glTexCoord2f(0, 0); glVertex2f(-1, -1);
            glTexCoord2f(1, 1); glVertex2f(1, 1);
            glTexCoord2f(0, 1); glVertex2f(-1, 1);
            glEnd();
        }

        DrawSprites(OverlaySprites(view, aspect), aspect, iTime);
    }

    void Presentation::DrawLoading(const std::string& phase, float aspect, float iTime)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawSprites(LoadingSprites(phase), aspect, iTime);
    }

    void Presentation::DrawSprites(const std::vector<Sprite>& sprites, float aspect, float iTime)
    {
        if (shaderLoaded)
        {
            sf::Shader::bind(&shader);
            shader.setUniform("texture", 0);
            shader.setUniform("iTime", iTime);
            // The shader's effects run across the window's pixels (gl_FragCoord),
            // which a scaled trace does not fill one for one.
            shader.setUniform("iResolution", sf::Glsl::Vec2(static_cast<float>(viewportWidth),
                                                            static_cast<float>(viewportHeight)));
        }
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        bool shaded = shaderLoaded;
        for (const Sprite& sprite : sprites)
        {
            // Things of the world (the gun, its flash, the marks) take none of
            // the overlay's ember pulse and heat shimmer.
            if (shaderLoaded && sprite.shaded != shaded)
            {
                shaded = sprite.shaded;
                sf::Shader::bind(shaded ? &shader : nullptr);
            }
            DrawSprite(sprite, aspect);
        }
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDisable(GL_BLEND);
        sf::Shader::bind(nullptr);
    }

    void Presentation::DrawSprite(const Sprite& sprite, float aspect)
    {
        const SpriteCorners at = PlaceCorners(sprite, aspect);
        glBindTexture(GL_TEXTURE_2D, overlayTextures[sprite.image]);
        // The fade rides on the vertex colour, which the shader and the
        // fixed-function path (modulate) both multiply in.
        glColor4f(1.0f, 1.0f, 1.0f, sprite.alpha);
        // The image's first row (t = 0) is the top of the sprite.
        glBegin(GL_TRIANGLES);
        glTexCoord2f(sprite.u0, sprite.v1); glVertex2f(at.x[0], at.y[0]);
        glTexCoord2f(sprite.u1, sprite.v1); glVertex2f(at.x[1], at.y[1]);
        glTexCoord2f(sprite.u1, sprite.v0); glVertex2f(at.x[2], at.y[2]);
        glTexCoord2f(sprite.u0, sprite.v1); glVertex2f(at.x[0], at.y[0]);
        glTexCoord2f(sprite.u1, sprite.v0); glVertex2f(at.x[2], at.y[2]);
        glTexCoord2f(sprite.u0, sprite.v0); glVertex2f(at.x[3], at.y[3]);
        glEnd();
    }

    sf::Image CaptureBackBuffer(unsigned width, unsigned height)
    {
        std::vector<sf::Uint8> pixels(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        // Blending leaves the back buffer's alpha below one wherever the
        // overlay is translucent; the picture on screen is opaque, and so is
        // its image.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        sf::Image image;
        image.create(width, height, pixels.data());
        image.flipVertically(); // OpenGL rows go upward
        return image;
    }
}
