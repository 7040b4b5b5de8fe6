/*
 * Turns a HudView into one flat list of sprites in drawing order, so whatever is appended later
 * lies over what came before. OverlaySprites picks the builder by game state, and the builders add
 * panels and images first and then the text that sits on them. Text goes through TextSprites,
 * which maps characters to cells of the glyph sheet. Nothing is kept between calls: the list is
 * built afresh from the view and the aspect ratio.
 */
#include "Game/Present/Hud.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Game
{
    // A character's index here is its cell in the sheet, so the order must match the image, and
    // the 48 characters fill its 16 x 3 cells. The space stays first because TextSprites treats
    // cell 0 as blank and falls back to it.
    const char* const GlyphOrder = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.-/!%+()?,";

    namespace
    {
        constexpr float GlyphAspect = 1.5f;    // a cell is 32 x 48
        constexpr float GlyphAdvance = 0.75f;  // of the glyph width: the cells leave room around each glyph
        constexpr float BarLeft = -0.84f;      // the health bar's left end
        constexpr float BarWidth = 0.42f;
        constexpr float HudLine = -0.88f;      // the height of the bottom line
        constexpr float HurtFlashShare = 0.45f; // of the flash's full strength
        constexpr float CueRadiusX = 0.8f;     // the damage arcs' ring, device units
        constexpr float CueRadiusY = 0.7f;

        // The two vectors must be different objects: insert may not take its range from the vector
        // it grows.
        void Append(std::vector<Sprite>& sprites, const std::vector<Sprite>& more)
        {
            sprites.insert(sprites.end(), more.begin(), more.end());
        }

        // Over a dimmed view: the heading, the entries with the marker beside
        // the chosen one, and the keys.
        void MenuSprites(std::vector<Sprite>& sprites, const MenuView& menu, float aspect)
        {
            // Heights are in the same unit as widths, so dividing by the aspect makes this panel
            // span the full height of 2 device units at any window shape.
            sprites.push_back({Panel, 0.0f, 0.0f, 2.0f, 2.0f / aspect});
            sprites.push_back({Panel, 0.0f, 0.05f, 1.5f, 1.6f / aspect});
            const float spacing = 0.11f;
            const float top = 0.5f;
            Append(sprites, TextSprites(menu.heading, 0.0f, top + 0.1f, 0.08f));
            const float glyph = 0.04f;
            for (size_t i = 0; i < menu.entries.size(); ++i)
            {
                const float y = top - 0.1f - spacing * static_cast<float>(i);
                const bool chosen = static_cast<int>(i) == menu.selected;
                Append(sprites, TextSprites(menu.entries[i], 0.0f, y, glyph, chosen ? 1.0f : 0.6f));
                if (chosen)
                {
                    // Half the line's width as TextSprites lays it out; 0.75 repeats GlyphAdvance
                    // and must change with it. Six characters give 0.5 * 0.04 * 0.75 * 6 = 0.09,
                    // which puts the marker's centre at -0.16.
                    const float halfLine = 0.5f * glyph * 0.75f * static_cast<float>(menu.entries[i].size());
                    sprites.push_back({SelectionMarker, -halfLine - 0.07f, y, 0.07f, 0.07f});
                }
            }
            Append(sprites, TextSprites("UP/DOWN: CHOOSE   ENTER: TAKE   LEFT/RIGHT: CHANGE   ESC: BACK", 0.0f,
                                        top - 0.1f - spacing * static_cast<float>(menu.entries.size()) - 0.02f,
                                        0.03f, 0.8f));
        }

        // The gun in the lower right quarter, kicked down and right by the
        // recoil, and the flash at its muzzle.
        void WeaponSprites(std::vector<Sprite>& sprites, const HudView& view, float aspect)
        {
            constexpr float Width = 1.0f;  // the view's right half
            constexpr float Height = 0.75f; // the image's 4:3
            // Squaring makes the kick drop fast at first: at half recoil only a quarter of the
            // shift is left.
            const float kick = view.recoil * view.recoil; // sharp, then settling
            const float cx = 1.0f - 0.5f * Width + 0.04f * kick;
            // At rest the image's lower edge lies on the view's bottom at -1; Height is scaled by
            // the aspect to turn it into device units.
            const float cy = -1.0f + 0.5f * Height * aspect - 0.09f * kick;
            sprites.push_back({Gun, cx, cy, Width, Height, 0, 0, 1, 1, 1.0f, 0.0f, false});
            if (view.flash > 0.0f)
            {
                // Measured from the gun's own left and lower edges, which already include the
                // kick, so the flash stays on the muzzle as the gun moves.
                const float muzzleX = cx - 0.5f * Width + MuzzleInImageX * Width;
                const float muzzleY = cy - 0.5f * Height * aspect + MuzzleInImageY * Height * aspect;
                const float size = 0.16f + 0.1f * view.flash;
                sprites.push_back({MuzzleFlash, muzzleX, muzzleY, size, size, 0, 0, 1, 1, std::min(1.0f, view.flash * 1.5f),
                                   view.flashTurn, false});
            }
        }

        void PlayViewSprites(std::vector<Sprite>& sprites, const HudView& view, float aspect)
        {
            // A faint flash over the whole view, under everything else: the
            // arcs at the edge say where the hits came from.
            if (view.hurt > 0.0f)
                sprites.push_back({HurtFlash, 0.0f, 0.0f, 2.0f, 2.0f / aspect, 0, 0, 1, 1,
                                   HurtFlashShare * std::min(view.hurt, 1.0f)});
            // Sine for x and cosine for y put angle 0 at the top of the ring and +pi/2 at its
            // right, (0.8, 0); the same angle turns the arc.
            for (const HudView::Cue& cue : view.damageCues)
                sprites.push_back({DamageArc, CueRadiusX * std::sin(cue.angle), CueRadiusY * std::cos(cue.angle), 0.64f,
                                   0.16f, 0, 0, 1, 1, std::min(cue.strength, 1.0f), cue.angle});
            for (const HudView::Mark& mark : view.marks)
                sprites.push_back({ShotMark, mark.cx, mark.cy, mark.size, mark.size, 0, 0, 1, 1, mark.alpha, 0.0f, false});
            // Added after the shot marks, so the gun covers any mark behind it.
            WeaponSprites(sprites, view, aspect);
            Append(sprites, SpritesFor(Playing));
            if (view.hit > 0.0f)
                sprites.push_back({HitMarker, 0.0f, 0.0f, 0.1f, 0.1f, 0, 0, 1, 1, std::min(view.hit, 1.0f)});

            // Health, bottom left: heart, bar, number.
            const float health = std::max(0.0f, view.health);
            const float share = std::min(health / 100.0f, 1.0f);
            sprites.push_back({Panel, -0.6f, HudLine, 0.76f, 0.1f});
            sprites.push_back({HealthIcon, -0.91f, HudLine, 0.09f, 0.09f});
            // The centre moves with the width so that the left end stays at BarLeft: health 50
            // gives width 0.21 centred on -0.735. The image is cropped to the same share instead
            // of being squeezed.
            if (share > 0.0f)
                sprites.push_back({BarFill, BarLeft + 0.5f * BarWidth * share, HudLine, BarWidth * share, 0.05f, 0, 0,
                                   share, 1});
            // Rounded up, so a player with 0.4 health left reads 1 and not 0. Health above 100
            // shows in the number while the bar stays full.
            Append(sprites, TextSprites(std::to_string(static_cast<int>(std::ceil(health))), -0.32f, HudLine, 0.045f));

            // Demons left, bottom right.
            sprites.push_back({Panel, 0.82f, HudLine, 0.28f, 0.1f});
            sprites.push_back({DemonIcon, 0.74f, HudLine, 0.09f, 0.09f});
            Append(sprites, TextSprites(std::to_string(view.demonsLeft), 0.87f, HudLine, 0.045f));

            // An open menu takes the place of the pause panel, so the two are not drawn over each
            // other.
            if (!view.menu.entries.empty())
                MenuSprites(sprites, view.menu, aspect);
            else if (view.paused)
            {
                sprites.push_back({Panel, 0.0f, 0.3f, 1.1f, 0.28f});
                Append(sprites, TextSprites("PAUSED", 0.0f, 0.36f, 0.1f));
                Append(sprites, TextSprites("P RESUMES   ESC: MENU", 0.0f, 0.22f, 0.04f));
            }
        }

        void EndScreenSprites(std::vector<Sprite>& sprites, const HudView& view)
        {
            sprites.push_back({Panel, 0.0f, -0.05f, 1.6f, 0.5f});
            Append(sprites, SpritesFor(view.state));
            Append(sprites, TextSprites(FiguresLine(view.figures), 0.0f, -0.12f, 0.04f));
            if (!view.endSummary.empty())
                Append(sprites, TextSprites(view.endSummary, 0.0f, -0.21f, 0.032f));
            Append(sprites, TextSprites("ENTER: MENU   ESC: QUIT", 0.0f, -0.3f, 0.05f));
        }
    }

    std::vector<Sprite> TextSprites(const std::string& text, float cx, float cy, float glyphWidth, float alpha)
    {
        std::vector<Sprite> sprites;
        const float advance = glyphWidth * GlyphAdvance;
        // The centre of the first glyph. Two characters at width 0.04 advance by 0.03, so they
        // land at cx - 0.015 and cx + 0.015.
        float x = cx - 0.5f * advance * static_cast<float>(text.size()) + 0.5f * advance;
        for (char c : text)
        {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // strchr also finds the terminating zero, which would give cell 48, one past the
            // sheet, so a zero character is kept out of the search.
            const char* found = upper != '\0' ? std::strchr(GlyphOrder, upper) : nullptr;
            const int cell = found ? static_cast<int>(found - GlyphOrder) : 0;
            if (cell > 0) // the space cell is blank
            {
                const float column = static_cast<float>(cell % GlyphColumns);
                const float row = static_cast<float>(cell / GlyphColumns);
                // The cell's edges as fractions of the sheet: F is cell 16, so column 0 and row 1,
                // spanning 0 to 1/16 across and 1/3 to 2/3 down the rows.
                sprites.push_back({Font, x, cy, glyphWidth, glyphWidth * GlyphAspect, column / GlyphColumns,
                                   row / GlyphRows, (column + 1) / GlyphColumns, (row + 1) / GlyphRows, alpha});
            }
            x += advance;
        }
        return sprites;
    }

    std::string FiguresLine(const MatchFigures& figures)
    {
        // Part seconds are cut off, and minutes run on past the hour: 3700.9 seconds reads 61:40.
        const int seconds = static_cast<int>(figures.seconds);
        char line[96];
        std::snprintf(line, sizeof(line), "TIME %d:%02d   SHOTS %u   HITS %u   KILLS %u", seconds / 60, seconds % 60,
                      figures.shots, figures.hits, figures.kills);
        return line;
    }

    std::vector<Sprite> OverlaySprites(const HudView& view, float aspect)
    {
        std::vector<Sprite> sprites;
        switch (view.state)
        {
        case MenuNewGame:
        case MenuExit:
            return SpritesFor(view.state);
        case Won:
        case Lost:
            EndScreenSprites(sprites, view);
            return sprites;
        // Any state not named above is also drawn as the play view.
        case Playing:
        default:
            PlayViewSprites(sprites, view, aspect);
            return sprites;
        }
    }

    // Needs only the phase text, not a HudView; an empty phase leaves the title alone.
    std::vector<Sprite> LoadingSprites(const std::string& phase)
    {
        std::vector<Sprite> sprites{{Title, 0.0f, 0.2f, 0.75f, 0.375f}};
        Append(sprites, TextSprites(phase, 0.0f, -0.4f, 0.045f));
        return sprites;
    }
}
