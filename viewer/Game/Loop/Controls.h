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
        // Last position from a mouse-moved event, window pixels; -1 until one arrives.
        int mouseX = -1;
        int mouseY = -1;
    };

    // What the window's cursor must do after a key.
    enum class CursorChange { None, Hide, Show };

    // W, S, A, D, Left Shift set their flag; Escape stops; Up and Down toggle
    // the menu entry; Enter starts from the new-game entry and stops from
    // the exit entry and the end screens.
    CursorChange PressKey(Controls& controls, sf::Keyboard::Key key);

    // W, S, A, D, Left Shift clear their flag.
    void ReleaseKey(Controls& controls, sf::Keyboard::Key key);
}
