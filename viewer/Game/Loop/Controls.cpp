/*
 * Turns key presses and releases into changes of one Controls value and tells the caller what to
 * do with the cursor. Held movement keys are flags that stay set until ReleaseKey, while the other
 * keys act once per press on the state, pause or running fields. Nothing here touches the window,
 * so the caller must apply the returned CursorChange.
 */
#include "Game/Loop/Controls.h"

namespace Game
{
    namespace
    {
        // The one table of movement keys, shared by press, release and IsMovementKey so they
        // cannot disagree. The pointer leads into the given controls; null means the key does not
        // walk.
        bool* MovementFlag(Controls& controls, sf::Keyboard::Key key)
        {
            switch (key)
            {
            case sf::Keyboard::W: return &controls.forward;
            case sf::Keyboard::S: return &controls.backward;
            case sf::Keyboard::A: return &controls.left;
            case sf::Keyboard::D: return &controls.right;
            case sf::Keyboard::LShift: return &controls.run;
            default: return nullptr;
            }
        }
    }

    CursorChange PressKey(Controls& controls, sf::Keyboard::Key key)
    {
        // Movement keys are taken before the state is looked at, so a key held down in the menu
        // already counts when play starts.
        if (bool* flag = MovementFlag(controls, key))
        {
            *flag = true;
            return CursorChange::None;
        }
        switch (key)
        {
        case sf::Keyboard::Escape:
            controls.running = false;
            break;
        case sf::Keyboard::Up:
        case sf::Keyboard::Down:
            if (controls.state == MenuNewGame)
                controls.state = MenuExit;
            else if (controls.state == MenuExit)
                controls.state = MenuNewGame;
            break;
        case sf::Keyboard::Enter:
            if (controls.state == MenuNewGame)
            {
                controls.state = Playing;
                controls.paused = false;
                return CursorChange::Hide;
            }
            if (controls.state == Won || controls.state == Lost)
            {
                controls.state = MenuNewGame;
                controls.newGameDue = true;
                return CursorChange::Show;
            }
            // The new-game entry and the end screens have returned by now, and Enter during play
            // does nothing, paused or not.
            if (controls.state != Playing)
                controls.running = false;
            break;
        case sf::Keyboard::P:
            if (controls.state == Playing)
            {
                controls.paused = !controls.paused;
                return controls.paused ? CursorChange::Show : CursorChange::Hide;
            }
            break;
        default:
            break;
        }
        return CursorChange::None;
    }

    void Pause(Controls& controls)
    {
        if (controls.state == Playing)
            controls.paused = true;
    }

    bool IsMovementKey(sf::Keyboard::Key key)
    {
        // Only whether a flag exists matters, so a throwaway Controls will do.
        Controls scratch;
        return MovementFlag(scratch, key) != nullptr;
    }

    bool Simulating(const Controls& controls) { return controls.state == Playing && !controls.paused; }

    void ReleaseKey(Controls& controls, sf::Keyboard::Key key)
    {
        if (bool* flag = MovementFlag(controls, key))
            *flag = false;
    }
}
