#pragma once

// The overlay beyond the menu's and end screens' images: the play view's
// health, demons left, hit feedback and pause line, the end screens' figures
// and prompt, and the loading screen. Text is drawn glyph by glyph from one
// glyph sheet, so any line the game needs costs no new image.

#include <string>
#include <vector>

#include "Game/GameState.h"
#include "Game/Loop/PauseMenu.h"
#include "Game/Loop/Scoreboard.h"
#include "Game/Present/Sprites.h"

namespace Game
{
    // Everything the overlay shows of a frame.
    struct HudView
    {
        GameState state = MenuNewGame;
        bool paused = false;
        float health = 100.0f;
        int demonsLeft = 0;
        float hurt = 0.0f; // 0..1, the red flash
        float hit = 0.0f;  // 0..1, the hit marker
        struct Cue
        {
            float angle;    // where the hit came from, on screen (ScreenAngle)
            float strength; // 0..1
        };
        std::vector<Cue> damageCues;
        float recoil = 0.0f; // 0..1, the gun's kick (1 just after a shot)
        float flash = 0.0f;  // 0..1, the muzzle flash
        float flashTurn = 0.0f; // radians: each flash turned its own way
        struct Mark
        {
            float cx, cy, size, alpha; // on screen: centre, width (device units), fade
        };
        std::vector<Mark> marks;
        MatchFigures figures;
        MenuView menu; // the menu over the paused game; no entries when it is closed
        std::string endSummary; // the end screens' score and best time
    };

    // The glyph sheet's characters, 16 cells a row, in cell order.
    extern const char* const GlyphOrder;
    constexpr int GlyphColumns = 16;
    constexpr int GlyphRows = 3;

    // One sprite per visible character of `text` (lower case drawn as upper
    // case; characters without a glyph as spaces), the line centred on (cx,
    // cy), each glyph `glyphWidth` wide and 1.5 times as high on screen.
    std::vector<Sprite> TextSprites(const std::string& text, float cx, float cy, float glyphWidth, float alpha = 1.0f);

    // "TIME 3:21   SHOTS 40   HITS 21   KILLS 4".
    std::string FiguresLine(const MatchFigures& figures);

    // The state's images (SpritesFor) with the play view's or end screen's
    // additions, in drawing order; `aspect` is the view's width / height.
    std::vector<Sprite> OverlaySprites(const HudView& view, float aspect);

    // Where the muzzle of the gun image is, of the image from its lower left
    // (tools/assets/gun.py prints it).
    constexpr float MuzzleInImageX = 0.514f;
    constexpr float MuzzleInImageY = 0.580f;

    // The title and the start-up phase under way.
    std::vector<Sprite> LoadingSprites(const std::string& phase);
}
