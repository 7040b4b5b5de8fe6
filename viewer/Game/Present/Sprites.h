#pragma once

// The overlay's layout: which images each state shows, where, and the
// screen-space quad of a sprite.

#include <vector>

#include "Game/GameState.h"

namespace Game
{
    // The seven overlay images, in loading order.
    enum OverlayImage : int
    {
        NewGameEntry = 0,
        ExitEntry,
        WinMessage,
        LoseMessage,
        SelectionMarker,
        Title,
        Crosshair,
        OverlayImageCount
    };
    extern const char* const OverlayImageFiles[OverlayImageCount];

    // Centre and size in normalised device coordinates; sizes are in units of
    // half the window width (see SpriteQuad).
    struct Sprite
    {
        OverlayImage image;
        float cx, cy, w, h;
    };

    // The sprites of `state` in drawing order; a value outside the known
    // states shows the crosshair.
    std::vector<Sprite> SpritesFor(GameState state);

    struct SpriteQuad
    {
        float left, right, bottom, top;
    };

    // Half width w / 2, half height h / 2 x aspect (width / height of the
    // view), so a sprite with w = h is square on screen.
    SpriteQuad PlaceSprite(const Sprite& sprite, float aspect);
}
