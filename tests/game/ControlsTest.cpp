// Keys, the game-state machine, the walk vector and mouse look.

#include <gtest/gtest.h>

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Game/Loop/Controls.h"
#include "Game/Loop/Movement.h"

using namespace Game;
using Key = sf::Keyboard::Key;

namespace
{
    // One key press: the state before it, the state and running flag expected after it, and the
    // cursor change that PressKey has to return.
    struct KeyCase
    {
        const char* what;
        GameState from;
        Key key;
        GameState to;
        bool running;
        CursorChange cursor;
    };

    // Quitting clears the running flag and leaves the state alone, so those rows have the same
    // state on both sides. Pausing does not change the state either: it is a flag of its own, and
    // a paused game is still Playing.
    const KeyCase keyCases[] = {
        {"Down toggles the menu", MenuNewGame, sf::Keyboard::Down, MenuExit, true, CursorChange::None},
        {"Up toggles back", MenuExit, sf::Keyboard::Up, MenuNewGame, true, CursorChange::None},
        {"Enter starts", MenuNewGame, sf::Keyboard::Enter, Playing, true, CursorChange::Hide},
        {"Enter on exit quits", MenuExit, sf::Keyboard::Enter, MenuExit, false, CursorChange::None},
        {"Enter while playing does nothing", Playing, sf::Keyboard::Enter, Playing, true, CursorChange::None},
        {"Up while playing does nothing", Playing, sf::Keyboard::Up, Playing, true, CursorChange::None},
        {"Down on the win screen does nothing", Won, sf::Keyboard::Down, Won, true, CursorChange::None},
        {"Enter on the win screen goes back to the menu", Won, sf::Keyboard::Enter, MenuNewGame, true,
         CursorChange::Show},
        {"Enter on the lose screen goes back to the menu", Lost, sf::Keyboard::Enter, MenuNewGame, true,
         CursorChange::Show},
        {"Escape quits the end screen", Lost, sf::Keyboard::Escape, Lost, false, CursorChange::None},
        {"P pauses a game", Playing, sf::Keyboard::P, Playing, true, CursorChange::Show},
        {"P does nothing in the menu", MenuNewGame, sf::Keyboard::P, MenuNewGame, true, CursorChange::None},
        {"P does nothing on the win screen", Won, sf::Keyboard::P, Won, true, CursorChange::None},
        {"Escape quits anywhere", Playing, sf::Keyboard::Escape, Playing, false, CursorChange::None},
        {"Escape quits the menu", MenuNewGame, sf::Keyboard::Escape, MenuNewGame, false, CursorChange::None},
    };
}

TEST(Controls, StateMachine)
{
    for (const KeyCase& c : keyCases)
    {
        // A fresh object for each row, so a pause or a cleared running flag cannot carry over into
        // the next one.
        Controls controls;
        controls.state = c.from;
        CursorChange cursor = PressKey(controls, c.key);
        EXPECT_EQ(c.to, controls.state) << c.what;
        EXPECT_EQ(c.running, controls.running) << c.what;
        EXPECT_EQ(c.cursor, cursor) << c.what;
    }
}

// Only a game in play pauses; P resumes it, and so does a new game after the
// end screen sent the player back to the menu (which asks for a fresh start).
TEST(Controls, PauseAndTheWayBackToTheMenu)
{
    // A new Controls starts in MenuNewGame, which is why a single Enter is enough to begin play.
    Controls controls;
    Pause(controls);
    EXPECT_FALSE(controls.paused) << "the menu does not pause";
    PressKey(controls, sf::Keyboard::Enter);
    EXPECT_TRUE(Simulating(controls));
    // Pause sets the flag outright, while the P key toggles it. Losing the focus can therefore
    // stop the game but not resume it.
    Pause(controls); // the window lost focus
    EXPECT_TRUE(controls.paused);
    EXPECT_FALSE(Simulating(controls));
    PressKey(controls, sf::Keyboard::Enter);
    EXPECT_TRUE(controls.paused) << "Enter does not resume";
    PressKey(controls, sf::Keyboard::P);
    EXPECT_TRUE(Simulating(controls));

    // Set by hand, as the end of a game comes from the simulation and not from a key. Simulating
    // needs both the Playing state and no pause, so this alone stops the steps.
    controls.state = Lost; // the last step ended the game
    EXPECT_FALSE(Simulating(controls));
    // The request for a fresh game is raised on leaving the end screen and not when the game ends,
    // so the finished game can stay as it is behind that screen.
    EXPECT_FALSE(controls.newGameDue);
    PressKey(controls, sf::Keyboard::Enter);
    EXPECT_EQ(MenuNewGame, controls.state);
    EXPECT_TRUE(controls.newGameDue);
    PressKey(controls, sf::Keyboard::Enter);
    EXPECT_TRUE(Simulating(controls)) << "the second game plays";
}

// The flags follow the keys in every state, here in the menu, and do not move the state machine.
// Opposite keys may be set together; WalkVector sorts that out.
TEST(Controls, MovementKeysSetAndClearTheirFlags)
{
    Controls controls;
    for (Key key : {sf::Keyboard::W, sf::Keyboard::S, sf::Keyboard::A, sf::Keyboard::D, sf::Keyboard::LShift})
        PressKey(controls, key);
    EXPECT_TRUE(controls.forward && controls.backward && controls.left && controls.right && controls.run);
    EXPECT_EQ(MenuNewGame, controls.state);
    // Each release clears its own flag only, so the keys still held go on counting.
    ReleaseKey(controls, sf::Keyboard::W);
    ReleaseKey(controls, sf::Keyboard::LShift);
    ReleaseKey(controls, sf::Keyboard::Enter); // no flag: nothing happens
    EXPECT_FALSE(controls.forward);
    EXPECT_FALSE(controls.run);
    EXPECT_TRUE(controls.backward && controls.left && controls.right);
}

// The held directions are summed first and the sum is then brought to length 2, or 4 when running.
// W+D therefore gives 2 / sqrt(2) = 1.414 on each axis. Right is forward x up, here +x.
TEST(Movement, WalkVectorLengthAndDirection)
{
    const Engine::Vector4 forward{0, 0, -1, 0};
    const Engine::Vector4 up{0, 1, 0, 0};
    // The row with nothing held and the one with W and S both sum to zero, which has no length to
    // divide by; the result must be zero and not NaN.
    struct Case
    {
        const char* what;
        bool w, s, a, d, shift;
        Engine::Vector4 expected;
    } cases[] = {
        {"nothing held: zero", false, false, false, false, false, {0, 0, 0, 0}},
        {"W: forward 2", true, false, false, false, false, {0, 0, -2, 0}},
        {"S: back 2", false, true, false, false, false, {0, 0, 2, 0}},
        {"D: right 2", false, false, false, true, false, {2, 0, 0, 0}},
        {"A: left 2", false, false, true, false, false, {-2, 0, 0, 0}},
        {"W+D: diagonal 2, not 2 sqrt 2", true, false, false, true, false, {1.41421356f, 0, -1.41421356f, 0}},
        {"W+Shift: running 4", true, false, false, false, true, {0, 0, -4, 0}},
        {"W+D+Shift: diagonal 4", true, false, false, true, true, {2.82842712f, 0, -2.82842712f, 0}},
        {"W+S cancel", true, true, false, false, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Controls controls;
        controls.forward = c.w;
        controls.backward = c.s;
        controls.left = c.a;
        controls.right = c.d;
        controls.run = c.shift;
        Engine::Vector4 walk = WalkVector(controls, forward, up);
        // The fourth component is checked as well: a walk vector is a direction, so its w stays 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.expected[i], walk[i], 1e-5f) << c.what << ", component " << i;
    }
}

TEST(Movement, WalkVectorIsNotFlattened)
{
    Controls controls;
    controls.forward = true;
    // Looking 45 degrees down, the full length of 2 is kept and y becomes -2 / sqrt(2) = -1.41. A
    // flattened vector would have y = 0.
    const Engine::Vector4 lookingDown = Engine::Normalize3({0, -1, -1, 0});
    Engine::Vector4 walk = WalkVector(controls, lookingDown, {0, 1, 0, 0});
    EXPECT_NEAR(2.0f, Engine::Length4(walk), 1e-5f);
    EXPECT_LT(walk.y, -1.0f);
}

namespace
{
    // Looks from the origin along -z, so a turn to the left shows up as a negative x in the
    // direction. The aspect ratio matches the 640 x 480 window used below.
    Engine::PerspectiveCamera MakeCamera()
    {
        return Engine::PerspectiveCamera({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 1.047197f, 640.0f / 480, 1, 1000,
                                         0);
    }
}

TEST(Movement, MouseLookTurnsByTheDeltaFromTheCentre)
{
    Controls controls;
    RecentreStoredMouse(controls, 640, 480); // entering the game
    controls.mouseX = 320 - 100;             // a mouse-moved event: 100 pixels left
    // The delta is centre minus mouse: 320 - 220 = 100, so a move to the left is positive. The
    // stored y is still the centre's, which gives 0.
    LookDelta delta = MouseLookDelta(controls, 640, 480);
    EXPECT_EQ(100, delta.dx);
    EXPECT_EQ(0, delta.dy);

    Engine::PerspectiveCamera camera = MakeCamera();
    ApplyMouseLook(controls, camera, delta, 640, 480);
    // 100 pixels x 0.004 = 0.4 radians of yaw, towards -x.
    EXPECT_NEAR(-std::sin(0.4f), camera.direction.x, 1e-4f);
    EXPECT_NEAR(-std::cos(0.4f), camera.direction.z, 1e-4f);
}

TEST(Movement, NoJumpWhenPlayStartsOrARecentringEventComesLate)
{
    Controls controls; // no mouse event yet: (-1, -1)
    // Without this call the stored (-1, -1) would count as a move of 320 + 1 = 321 pixels, a turn
    // of about 1.28 radians on the first look.
    RecentreStoredMouse(controls, 640, 480);
    EXPECT_EQ(0, MouseLookDelta(controls, 640, 480).dx) << "the first look of a game must not turn the view";
    EXPECT_EQ(0, MouseLookDelta(controls, 640, 480).dy);

    // 10 pixels right of the centre and 10 below it, so both yaw and pitch are at work.
    controls.mouseX = 330;
    controls.mouseY = 250;
    Engine::PerspectiveCamera camera = MakeCamera();
    // ApplyMouseLook has to put the stored position back to the centre itself. If it waited for
    // the next mouse event, the same 10 pixels would be applied again by the second call below,
    // for another 0.04 radians.
    ApplyMouseLook(controls, camera, MouseLookDelta(controls, 640, 480), 640, 480);
    Engine::Vector4 after = camera.direction;
    // The event reporting the re-centring has not arrived: nothing more turns.
    ApplyMouseLook(controls, camera, MouseLookDelta(controls, 640, 480), 640, 480);
    EXPECT_FLOAT_EQ(after.x, camera.direction.x);
    EXPECT_FLOAT_EQ(after.y, camera.direction.y);
    EXPECT_FLOAT_EQ(after.z, camera.direction.z);
}
