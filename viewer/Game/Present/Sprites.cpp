/*
 * Holds the overlay's fixed layout as data and arithmetic, with no drawing of its own. SpritesFor
 * turns a game state into a list of sprites, back to front, and PlaceSprite turns one sprite into
 * the edges of its quad.
 */
#include "Game/Present/Sprites.h"

namespace Game
{
    // Indexed by OverlayImage, so the order here must match the enum.
    const char* const OverlayImageFiles[OverlayImageCount] = {
        "Data/UI/ui_newgame.png", "Data/UI/ui_exit.png",    "Data/UI/ui_win.png",      "Data/UI/ui_lose.png",
        "Data/UI/ui_redevaz.png", "Data/UI/ui_game.png",    "Data/UI/ui_crosshair.png", "Data/UI/ui_font.png",
        "Data/UI/ui_health.png",  "Data/UI/ui_demon.png",   "Data/UI/ui_bar.png",      "Data/UI/ui_panel.png",
        "Data/UI/ui_hurt.png",    "Data/UI/ui_hitmark.png"};

    std::vector<Sprite> SpritesFor(GameState state)
    {
        const Sprite title{Title, 0.0f, 0.2f, 0.75f, 0.375f};
        const Sprite newGame{NewGameEntry, 0.0f, -0.4f, 0.5f, 0.125f};
        const Sprite exit{ExitEntry, 0.0f, -0.6f, 0.5f, 0.125f};
        switch (state)
        {
        case MenuNewGame:
            // The marker spans -0.4 to -0.25 across, so it ends exactly where the entry, 0.5 wide
            // about 0, begins.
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
        // At 640x480 the crosshair's 0.05 gives half sizes 0.025 and 0.0333, 16 pixels each way.
        float halfHeight = sprite.h * 0.5f * aspect;
        return {sprite.cx - halfWidth, sprite.cx + halfWidth, sprite.cy - halfHeight, sprite.cy + halfHeight};
    }
}
