#pragma once

// Keyboard state and the game-state machine driven by keys. Kept free of the
// window so the rules can be checked without one.

#include <SFML/Window/Keyboard.hpp>

#include "Game/GameState.h"

namespace Game
{
    struct Controls
    {
        GameState state = MenuNewGame;
        bool running = true;
        bool forward = false;
        bool backward = false;
        bool left = false;
        bool right = false;
        bool run = false;
        // Playing, but the simulation is held (P, or the window lost focus).
        bool paused = false;
        // Set when an end screen returns to the menu: the next game must start afresh.
        bool newGameDue = false;
        // Last position from a mouse-moved event, window pixels; -1 until one arrives.
        int mouseX = -1;
        int mouseY = -1;
        // Frames whose mouse look is dropped while the pointer settles (after
        // a resize the pointer events of the old size still arrive).
        int lookSettleFrames = 0;
    };

    // What the window's cursor must do after a key.
    enum class CursorChange { None, Hide, Show };

    // W, S, A, D, Left Shift set their flag; Escape stops; Up and Down toggle
    // the menu entry; Enter starts from the new-game entry, stops from the
    // exit entry and goes back to the menu from the end screens; P pauses and
    // resumes a game.
    CursorChange PressKey(Controls& controls, sf::Keyboard::Key key);

    // Holds a running game (the window lost focus); nothing otherwise.
    void Pause(Controls& controls);

    // True while the game runs unpaused: the simulation steps, the mouse looks,
    // and the pointer is hidden and kept inside the window.
    bool Simulating(const Controls& controls);

    // W, S, A, D and Left Shift: the keys that walk.
    bool IsMovementKey(sf::Keyboard::Key key);

    // W, S, A, D, Left Shift clear their flag.
    void ReleaseKey(Controls& controls, sf::Keyboard::Key key);
}
