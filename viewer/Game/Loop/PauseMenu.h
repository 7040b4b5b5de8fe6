#pragma once

// The menu Escape opens over a paused game: resume, the options, a restart,
// the title, and quitting after a confirmation. Kept free of the window: keys
// in, an action and changed settings out.

#include <string>
#include <vector>

#include <SFML/Window/Keyboard.hpp>

#include "Game/Startup/Settings.h"

namespace Game
{
    enum class MenuPage { Closed, Main, Options, ConfirmQuit };

    // What the game must do after a key in the menu.
    enum class MenuAction
    {
        None,
        Resume,        // the menu closed: play on
        Restart,       // a new game at once
        BackToTitle,   // the title menu, a new game ready
        Quit,          // confirmed
        SettingChanged // an option changed: apply it and keep it
    };

    // The options rows, in the order shown.
    enum class MenuOption
    {
        MouseSensitivity,
        InvertLook,
        MusicVolume,
        EffectsVolume,
        Resolution,
        RenderScale,
        Lighting,
        Difficulty,
        Back,
        Count
    };

    struct PauseMenu
    {
        MenuPage page = MenuPage::Closed;
        int selected = 0;
        MenuOption changed = MenuOption::Back; // with SettingChanged: which one

        bool Open() const { return page != MenuPage::Closed; }
    };

    // Opens the menu on its first page, RESUME selected.
    void OpenMenu(PauseMenu& menu);

    // Up and Down choose; Enter takes the entry; Left and Right change the
    // chosen option's value; Escape goes back a page (from the first page it
    // resumes).
    MenuAction MenuKey(PauseMenu& menu, Settings& settings, sf::Keyboard::Key key);

    // What the menu shows: a heading and its entries (options with their
    // values, "MOUSE SENSITIVITY   - 1.2 +"); `selected` indexes `entries`.
    struct MenuView
    {
        std::string heading;
        std::vector<std::string> entries;
        int selected = 0;
    };
    MenuView ViewOf(const PauseMenu& menu, const Settings& settings);

    // The window sizes the resolution option steps through.
    struct WindowSize
    {
        unsigned width, height;
    };
    extern const std::vector<WindowSize> MenuResolutions;

    // The render scales the option steps through; AutoRenderScale first.
    extern const std::vector<float> MenuRenderScales;
}
