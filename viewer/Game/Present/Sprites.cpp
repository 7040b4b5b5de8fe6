/*
 * Lays out the overlay: a state picks a fixed list of sprites, and each sprite's centre, size and
 * angle become screen coordinates. Widths and heights share one unit, half the view's width, so a
 * height is multiplied by the aspect as the last step.
 */
#include "Game/Present/Sprites.h"

#include <cmath>

namespace Game
{
    // Indexed by OverlayImage, so the order must match the enum entry for entry.
    const char* const OverlayImageFiles[OverlayImageCount] = {
        "Data/UI/ui_newgame.png", "Data/UI/ui_exit.png",    "Data/UI/ui_win.png",      "Data/UI/ui_lose.png",
        "Data/UI/ui_redevaz.png", "Data/UI/ui_game.png",    "Data/UI/ui_crosshair.png", "Data/UI/ui_font.png",
        "Data/UI/ui_health.png",  "Data/UI/ui_demon.png",   "Data/UI/ui_bar.png",      "Data/UI/ui_panel.png",
        "Data/UI/ui_hurt.png",    "Data/UI/ui_hitmark.png", "Data/UI/ui_damage.png",
        "Data/UI/ui_gun.png",     "Data/UI/ui_flash.png",   "Data/UI/ui_shotmark.png"};

    std::vector<Sprite> SpritesFor(GameState state)
    {
        const Sprite title{Title, 0.0f, 0.2f, 0.75f, 0.375f};
        const Sprite newGame{NewGameEntry, 0.0f, -0.4f, 0.5f, 0.125f};
        const Sprite exit{ExitEntry, 0.0f, -0.6f, 0.5f, 0.125f};
        switch (state)
        {
        case MenuNewGame:
            // The marker spans x from -0.4 to -0.25 and so ends where the entry, 0.5 wide about 0,
            // begins; its cy must equal that of the chosen entry.
            return {title, {SelectionMarker, -0.325f, -0.4f, 0.15f, 0.15f}, newGame, exit};
        case MenuExit:
            return {title, {SelectionMarker, -0.325f, -0.6f, 0.15f, 0.15f}, newGame, exit};
        case Won:
            return {{WinMessage, 0.0f, 0.1f, 0.5f, 0.125f}};
        case Lost:
            return {{LoseMessage, 0.0f, 0.1f, 0.5f, 0.125f}};
        case Playing:
        default:
            return {{Crosshair, 0.0f, 0.0f, 0.05f, 0.05f}};
        }
    }

    SpriteQuad PlaceSprite(const Sprite& sprite, float aspect)
    {
        float halfWidth = sprite.w * 0.5f;
        // At 640 x 480 a sprite with w = h = 0.12 gets a half height of 0.06 x 4/3 = 0.08, or 19.2
        // of 240 pixels, and a half width of 0.06, or 19.2 of 320.
        float halfHeight = sprite.h * 0.5f * aspect;
        return {sprite.cx - halfWidth, sprite.cx + halfWidth, sprite.cy - halfHeight, sprite.cy + halfHeight};
    }
}

namespace Game
{
    // With an angle of 0 the corners are those of PlaceSprite's box. A quarter turn (c = 0, s = 1)
    // takes the bottom left corner (-hw, -hh) to (-hh, hw), the top left.
    SpriteCorners PlaceCorners(const Sprite& sprite, float aspect)
    {
        // Turned where both axes have the same scale (y in units of the
        // width, see PlaceSprite), then y back to device units.
        const float c = std::cos(sprite.angle);
        const float s = std::sin(sprite.angle);
        const float hw = sprite.w * 0.5f;
        const float hh = sprite.h * 0.5f;
        const float cornerX[4] = {-hw, hw, hw, -hw};
        const float cornerY[4] = {-hh, -hh, hh, hh};
        SpriteCorners corners{};
        for (int i = 0; i < 4; ++i)
        {
            // Clockwise on screen: x' = x cos + y sin, y' = -x sin + y cos.
            corners.x[i] = sprite.cx + cornerX[i] * c + cornerY[i] * s;
            corners.y[i] = sprite.cy + (-cornerX[i] * s + cornerY[i] * c) * aspect;
        }
        return corners;
    }
}
