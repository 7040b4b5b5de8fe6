#pragma once

namespace Game
{
    // The length of one simulation step: every update of a step takes it.
    constexpr float StepSeconds = 1.0f / 60.0f;

    // The game's states. A fixed underlying type keeps any stored value legal
    // (the overlay draws the crosshair for a value outside the table).
    enum GameState : int
    {
        MenuNewGame = 0, // main menu, new game selected (start state)
        MenuExit = 1,    // main menu, exit selected
        Playing = 2,     // simulation runs, mouse look active
        Won = 3,         // every enemy dead, simulation frozen
        Lost = 4         // player's health gone, simulation frozen
    };
}
