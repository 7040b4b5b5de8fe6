#pragma once

// The overlay's layout: which images each state shows, where, and the
// screen-space quad of a sprite.

#include <vector>

#include "Game/GameState.h"

namespace Game
{
    // The overlay images, in loading order: the menu's, the end screens' and
    // the crosshair first, then the play view's and the text's.
    enum OverlayImage : int
    {
        NewGameEntry = 0,
        ExitEntry,
        WinMessage,
        LoseMessage,
        SelectionMarker,
        Title,
        Crosshair,
        Font,       // glyph cells, see TextSprites
        HealthIcon,
        DemonIcon,
        BarFill,    // the health bar, its left part shown
        Panel,      // translucent dark backing
        HurtFlash,  // red edges over the whole view
        HitMarker,  // around the crosshair when a shot hurts a demon
        DamageArc,  // at the view's edge, towards where a fireball that hit came from
        Gun,        // the player's gun, the view's lower right quarter
        MuzzleFlash,
        ShotMark,   // where a shot landed, fading
        OverlayImageCount
    };
    extern const char* const OverlayImageFiles[OverlayImageCount];

    // Centre and size in normalised device coordinates; sizes are in units of
    // half the window width (see SpriteQuad). A sprite may show part of its
    // image (u0..u1 across, v0..v1 down from the image's top row) and be
    // faded by `alpha`.
    struct Sprite
    {
        OverlayImage image;
        float cx, cy, w, h;
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
        float alpha = 1.0f;
        float angle = 0.0f; // radians, clockwise on screen, about the centre
        bool shaded = true; // drawn with the overlay shader's effects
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

    // The corners of a sprite turned by its angle (kept square on screen):
    // bottom left, bottom right, top right, top left, as (x, y) pairs in
    // normalised device coordinates.
    struct SpriteCorners
    {
        float x[4], y[4];
    };
    SpriteCorners PlaceCorners(const Sprite& sprite, float aspect);
}
