// What the overlay tells the player beyond the menu: health, demons left, the
// hit feedback, the pause, the end screens' figures and prompt, the loading
// screen; read back from the sprites the way a player reads the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Game/Loop/Scoreboard.h"
#include "Game/Present/Hud.h"
#include "Game/Startup/StartupPhases.h"

using namespace Game;

namespace
{
    const float aspect = 640.0f / 480.0f;

    // The texts the sprites spell, top line first, left to right: a gap of a
    // glyph or more reads as one space, a gap of several glyphs starts another text.
    std::vector<std::string> Lines(const std::vector<Sprite>& sprites)
    {
        // Rows are keyed by the exact cy, so glyphs read as one line only if the layout gives them
        // the identical float; std::greater puts the highest row first because y points up.
        std::map<float, std::vector<std::pair<float, char>>, std::greater<float>> rows;
        std::map<float, float> glyphWidth;
        for (const Sprite& s : sprites)
            if (s.image == Font)
            {
                // Inverts the sheet's layout: v0 * GlyphRows is the cell's row and u0 *
                // GlyphColumns its column, counted row by row. Rounding matters, since a product
                // such as 2.9999998 would otherwise truncate to the cell before.
                const int cell = static_cast<int>(std::lround(s.v0 * GlyphRows)) * GlyphColumns +
                                 static_cast<int>(std::lround(s.u0 * GlyphColumns));
                rows[s.cy].push_back({s.cx, GlyphOrder[cell]});
                glyphWidth[s.cy] = s.w;
            }
        std::vector<std::string> lines;
        for (auto& [cy, glyphs] : rows)
        {
            // Pairs compare by cx first, so this gives reading order whatever order the sprites
            // were drawn in.
            std::sort(glyphs.begin(), glyphs.end());
            const float advance = 0.75f * glyphWidth[cy]; // the glyphs' spacing, as the layout sets it
            // A row exists only because a glyph was pushed into it, so glyphs[0] is always there.
            std::string line(1, glyphs[0].second);
            for (size_t i = 1; i < glyphs.size(); ++i)
            {
                const float gap = glyphs[i].first - glyphs[i - 1].first;
                // Gaps are measured between centres: neighbours lie 1 advance apart, one space
                // makes 2, three spaces make 4. So 2 and 4 both read as a single space, and only
                // more than 6 advances splits the row into separate texts.
                if (gap > 6.0f * advance)
                {
                    lines.push_back(line);
                    line.clear();
                }
                else if (gap > 1.5f * advance)
                    line += ' ';
                line += glyphs[i].second;
            }
            lines.push_back(line);
        }
        return lines;
    }

    bool Has(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    // The result points into the vector passed in, so that vector must outlive it; null means no
    // such sprite is drawn.
    const Sprite* Find(const std::vector<Sprite>& sprites, OverlayImage image)
    {
        for (const Sprite& s : sprites)
            if (s.image == image)
                return &s;
        return nullptr;
    }

    HudView PlayView(float health, int demonsLeft)
    {
        HudView view;
        view.state = Game::Playing;
        view.health = health;
        view.demonsLeft = demonsLeft;
        return view;
    }
}

TEST(Hud, TextIsCentredGlyphsFromTheSheet)
{
    std::vector<Sprite> text = TextSprites("Hp 42!", 0.25f, -0.5f, 0.04f);
    EXPECT_EQ((std::vector<std::string>{"HP 42!"}), Lines(text)) << "lower case drawn as upper case";
    // "Hp 42!" has six characters, and the space advances the text without adding a sprite.
    ASSERT_EQ(5u, text.size()) << "no sprite for the space";
    const float first = text.front().cx, last = text.back().cx;
    // All glyphs here share one width, so the middle between the first and last centres is the
    // middle of the whole text.
    EXPECT_NEAR(0.25f, 0.5f * (first + last), 1e-6f) << "centred";
    for (const Sprite& glyph : text)
    {
        EXPECT_FLOAT_EQ(1.5f * glyph.w, glyph.h) << "a 32 x 48 cell is 1.5 times as high as wide";
        EXPECT_FLOAT_EQ(1.0f / GlyphColumns, glyph.u1 - glyph.u0);
        EXPECT_FLOAT_EQ(1.0f / GlyphRows, glyph.v1 - glyph.v0);
    }
    // The character set has 48 entries (a space, 10 digits, 26 letters, 11 signs), so the sheet
    // must have exactly 48 cells.
    EXPECT_EQ(std::string(" 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.-/!%+()?,").size(),
              static_cast<size_t>(GlyphColumns * GlyphRows));
}

// The health bar keeps its left end and shows the share of health left, its
// image cut (not squeezed) to that share; the number beside it never goes below 0.
TEST(Hud, HealthBarAndNumberFollowTheHealth)
{
    struct Case
    {
        float health;
        const char* number;
        // Full health has to stay the first case: it sets left and fullWidth, against which the
        // later bars are measured. The -10 case checks that damage beyond the last point still
        // shows "0".
        float share;
    } cases[] = {{100, "100", 1.0f}, {70, "70", 0.7f}, {10, "10", 0.1f}, {0, "0", 0.0f}, {-10, "0", 0.0f}};
    float left = 0.0f;
    float fullWidth = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.health);
        std::vector<Sprite> sprites = OverlaySprites(PlayView(c.health, 3), aspect);
        EXPECT_TRUE(Find(sprites, HealthIcon));
        EXPECT_TRUE(Has(Lines(sprites), c.number));
        // Has compares whole texts, so a 3 inside a longer number would not satisfy this.
        EXPECT_TRUE(Has(Lines(sprites), "3")) << "demons left";
        EXPECT_TRUE(Find(sprites, DemonIcon));
        const Sprite* bar = Find(sprites, BarFill);
        // With nothing left the bar's sprite is absent altogether, not drawn with zero width, so
        // there is no quad to measure.
        if (c.share == 0.0f)
        {
            EXPECT_EQ(nullptr, bar);
            continue;
        }
        ASSERT_NE(nullptr, bar);
        const SpriteQuad quad = PlaceSprite(*bar, aspect);
        if (c.share == 1.0f)
        {
            left = quad.left;
            fullWidth = quad.right - quad.left;
        }
        EXPECT_NEAR(left, quad.left, 1e-6f);
        EXPECT_NEAR(fullWidth * c.share, quad.right - quad.left, 1e-5f);
        // Width and texture range shrink together: at 70 health the quad is 0.7 of the full width
        // and samples 0.7 of the image, which keeps the picture's scale.
        EXPECT_NEAR(c.share, bar->u1 - bar->u0, 1e-6f);
        EXPECT_TRUE(quad.bottom > -1.0f && quad.left > -1.0f) << "on screen";
    }
}

// A hit turns the whole view red, under everything else, fading with its
// strength; a shot that hurts a demon marks the crosshair.
TEST(Hud, HitFeedback)
{
    HudView quiet = PlayView(80, 4);
    std::vector<Sprite> sprites = OverlaySprites(quiet, aspect);
    EXPECT_EQ(nullptr, Find(sprites, HurtFlash));
    EXPECT_EQ(nullptr, Find(sprites, HitMarker));

    HudView hit = quiet;
    hit.hurt = 0.6f;
    hit.hit = 1.0f;
    sprites = OverlaySprites(hit, aspect);
    ASSERT_EQ(HurtFlash, sprites.front().image) << "drawn first";
    const SpriteQuad flash = PlaceSprite(sprites.front(), aspect);
    EXPECT_NEAR(-1.0f, flash.left, 1e-6f);
    EXPECT_NEAR(1.0f, flash.right, 1e-6f);
    EXPECT_NEAR(-1.0f, flash.bottom, 1e-6f);
    EXPECT_NEAR(1.0f, flash.top, 1e-6f);
    EXPECT_GT(sprites.front().alpha, 0.0f);
    EXPECT_LT(sprites.front().alpha, 0.6f) << "a weaker flash: the arcs say where hits came from";
    const Sprite* marker = Find(sprites, HitMarker);
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ(0.0f, marker->cx);
    EXPECT_EQ(0.0f, marker->cy);
    EXPECT_GT(marker->w, SpritesFor(Game::Playing)[0].w) << "around the crosshair";
}

// A hit shows as an arc at the view's edge on the side it came from, bowed
// outwards: turned so that its top faces away from the centre.
TEST(Hud, DamageArcsPointWhereHitsCameFrom)
{
    struct Case
    {
        Engine::Vector4 from; // world direction towards the thrower
        const char* side;
        float cx, cy;         // where the arc stands, roughly
    } cases[] = {
        {{0, 0, -1, 0}, "ahead", 0.0f, 0.7f},
        {{1, 0, 0, 0}, "right", 0.8f, 0.0f},
        {{-1, 0, 0, 0}, "left", -0.8f, 0.0f},
        {{0, 0, 1, 0}, "behind", 0.0f, -0.7f},
        {{0.7071f, 0.3f, -0.7071f, 0}, "ahead right, above", 0.566f, 0.495f},
    };
    const Engine::Vector4 forward{0, 0, -1, 0}; // looking along -z: right is +x
    for (const Case& c : cases)
    {
        HudView view = PlayView(80, 4);
        view.damageCues.push_back({ScreenAngle(c.from, forward), 1.0f});
        std::vector<Sprite> sprites = OverlaySprites(view, aspect);
        const Sprite* arc = Find(sprites, DamageArc);
        ASSERT_NE(nullptr, arc) << c.side;
        EXPECT_NEAR(c.cx, arc->cx, 0.01f) << c.side;
        EXPECT_NEAR(c.cy, arc->cy, 0.01f) << c.side;
        // The arc's top edge (its outer side) lies further from the centre than its middle.
        const SpriteCorners corners = PlaceCorners(*arc, aspect);
        const float topX = 0.5f * (corners.x[2] + corners.x[3]);
        const float topY = 0.5f * (corners.y[2] + corners.y[3]);
        EXPECT_GT(std::hypot(topX, topY), std::hypot(arc->cx, arc->cy)) << c.side;
    }
    EXPECT_EQ(nullptr, Find(OverlaySprites(PlayView(80, 4), aspect), DamageArc)) << "no hit, no arc";
}

// The gun sits in the lower right; a shot kicks it and lights its muzzle.
TEST(Hud, GunRecoilAndMuzzleFlash)
{
    HudView still = PlayView(80, 4);
    std::vector<Sprite> sprites = OverlaySprites(still, aspect);
    const Sprite* gun = Find(sprites, Gun);
    ASSERT_NE(nullptr, gun);
    const SpriteQuad rest = PlaceSprite(*gun, aspect);
    EXPECT_NEAR(1.0f, rest.right, 1e-5f);
    EXPECT_NEAR(-1.0f, rest.bottom, 1e-5f);
    EXPECT_EQ(nullptr, Find(sprites, MuzzleFlash));

    HudView shot = still;
    shot.recoil = 1.0f;
    shot.flash = 1.0f;
    sprites = OverlaySprites(shot, aspect);
    gun = Find(sprites, Gun);
    const Sprite* flash = Find(sprites, MuzzleFlash);
    ASSERT_NE(nullptr, gun);
    ASSERT_NE(nullptr, flash);
    EXPECT_LT(gun->cy, 0.5f * (rest.bottom + rest.top)) << "kicked down";
    const SpriteQuad kicked = PlaceSprite(*gun, aspect);
    EXPECT_NEAR(kicked.left + MuzzleInImageX * (kicked.right - kicked.left), flash->cx, 1e-5f);
    EXPECT_NEAR(kicked.bottom + MuzzleInImageY * (kicked.top - kicked.bottom), flash->cy, 1e-5f);
    EXPECT_LT(std::find_if(sprites.begin(), sprites.end(), [](const Sprite& s) { return s.image == Gun; }),
              std::find_if(sprites.begin(), sprites.end(), [](const Sprite& s) { return s.image == Crosshair; }))
        << "the crosshair stays on top of the gun";
}

TEST(Hud, PauseAndEndScreensSayWhatToDo)
{
    HudView paused = PlayView(50, 2);
    EXPECT_FALSE(Has(Lines(OverlaySprites(paused, aspect)), "PAUSED"));
    paused.paused = true;
    std::vector<std::string> lines = Lines(OverlaySprites(paused, aspect));
    EXPECT_TRUE(Has(lines, "PAUSED"));
    EXPECT_TRUE(Has(lines, "P RESUMES ESC: MENU"));

    for (GameState end : {Won, Lost})
    {
        HudView view;
        view.state = end;
        view.figures = {65.5f, 12, 7, 4};
        std::vector<Sprite> sprites = OverlaySprites(view, aspect);
        EXPECT_TRUE(Find(sprites, end == Won ? WinMessage : LoseMessage)) << end;
        EXPECT_EQ(nullptr, Find(sprites, Crosshair)) << end;
        lines = Lines(sprites);
        EXPECT_EQ((std::vector<std::string>{"TIME 1:05 SHOTS 12 HITS 7 KILLS 4", "ENTER: MENU ESC: QUIT"}), lines) << end;
    }
    EXPECT_EQ("TIME 1:05   SHOTS 12   HITS 7   KILLS 4", FiguresLine({65.5f, 12, 7, 4}));
}

TEST(Hud, LoadingScreenShowsTheTitleAndThePhase)
{
    std::vector<Sprite> sprites = LoadingSprites(LoadingLine(StartupPhaseCount - 1));
    EXPECT_TRUE(Find(sprites, Title));
    EXPECT_EQ((std::vector<std::string>{"OPENING THE GATES... (5/5)"}), Lines(sprites))
        << "the player reads the game's words, not the program's";
}

TEST(Scoreboard, FiguresAndFeedbackFromTheSteps)
{
    MatchFigures figures;
    HitFeedback feedback;
    StepOutcome quiet;
    StepOutcome shotThatHurts;
    shotThatHurts.shotFired = true;
    shotThatHurts.shotHit = true;
    shotThatHurts.enemiesHit = 2; // one shot, two demons hurt: one hit
    StepOutcome missAndHurt;
    missAndHurt.shotFired = true;
    missAndHurt.playerHits = 1;
    // The outcome holds only this enemy's address, so the enemy has to live until the steps are
    // tallied.
    Enemy dead;
    StepOutcome kill;
    kill.killed = {&dead};
    for (const StepOutcome* step : {&quiet, &shotThatHurts, &missAndHurt, &kill})
    {
        Tally(figures, *step);
        Record(feedback, *step);
    }
    // Two of the four steps fired, and only one of those shots hurt anything, however many demons
    // it struck.
    EXPECT_EQ(2u, figures.shots);
    EXPECT_EQ(1u, figures.hits);
    EXPECT_EQ(1u, figures.kills);
    // Each tallied step adds a sixtieth of a second, quiet ones included, so four steps make 4/60.
    EXPECT_NEAR(4.0f / 60.0f, figures.seconds, 1e-6f);
    // Later steps without a hit leave both strengths at full: Record only raises them, and
    // lowering them is left to Fade.
    EXPECT_FLOAT_EQ(1.0f, feedback.HurtStrength());
    EXPECT_FLOAT_EQ(1.0f, feedback.HitStrength());

    Fade(feedback, 0.5f * HitMarkerSeconds);
    // The marker fades linearly, so half its duration leaves half its strength; ten seconds are
    // far past the end and must stop at 0, not go negative.
    EXPECT_FLOAT_EQ(0.5f, feedback.HitStrength());
    Fade(feedback, 10.0f);
    EXPECT_EQ(0.0f, feedback.HurtStrength());
    EXPECT_EQ(0.0f, feedback.HitStrength());
}
