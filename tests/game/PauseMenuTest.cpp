// The menu over the paused game: its pages, its actions, the options' values.

#include <gtest/gtest.h>

#include "Game/Loop/PauseMenu.h"

using namespace Game;
using Key = sf::Keyboard::Key;

namespace
{
    // Feeds the keys in order to one menu and returns only the last key's action. What earlier
    // keys returned is dropped, and an empty list gives None.
    MenuAction Press(PauseMenu& menu, Settings& settings, std::initializer_list<Key> keys)
    {
        MenuAction last = MenuAction::None;
        for (Key key : keys)
            last = MenuKey(menu, settings, key);
        return last;
    }
}

TEST(PauseMenu, EntriesLeadWhereTheySay)
{
    // Keys start from the first entry of a newly opened menu. Up from there wraps to the last
    // entry: Up, Enter reaches the quit question, and Up, Up, Enter the entry before it, back to
    // title.
    struct Case
    {
        std::initializer_list<Key> keys;
        MenuAction action;
        MenuPage page;
    } cases[] = {
        {{Key::Enter}, MenuAction::Resume, MenuPage::Closed},
        {{Key::Escape}, MenuAction::Resume, MenuPage::Closed},
        {{Key::Down, Key::Enter}, MenuAction::None, MenuPage::Options},
        {{Key::Down, Key::Down, Key::Enter}, MenuAction::Restart, MenuPage::Closed},
        {{Key::Up, Key::Up, Key::Enter}, MenuAction::BackToTitle, MenuPage::Closed},
        {{Key::Up, Key::Enter}, MenuAction::None, MenuPage::ConfirmQuit},     // quitting asks first
        {{Key::Up, Key::Enter, Key::Enter}, MenuAction::None, MenuPage::Main}, // "no" is the default
        {{Key::Up, Key::Enter, Key::Down, Key::Enter}, MenuAction::Quit, MenuPage::Closed},
        {{Key::Up, Key::Enter, Key::Escape}, MenuAction::None, MenuPage::Main},
        {{Key::Down, Key::Enter, Key::Escape}, MenuAction::None, MenuPage::Main},
        {{Key::P, Key::W}, MenuAction::None, MenuPage::Main}, // other keys do nothing
    };
    for (const Case& c : cases)
    {
        // A new menu and new settings for each case, so a page or selection left by one key
        // sequence can't shift the next.
        PauseMenu menu;
        Settings settings;
        OpenMenu(menu);
        EXPECT_EQ(c.action, Press(menu, settings, c.keys)) << "case " << (&c - cases);
        EXPECT_EQ(c.page, menu.page) << "case " << (&c - cases);
    }
}

TEST(PauseMenu, OptionsChangeBySteps)
{
    PauseMenu menu;
    Settings settings;
    OpenMenu(menu);
    // The menu stays on the options page from here until Back at the end, which the direct writes
    // to the selection below rely on.
    Press(menu, settings, {Key::Down, Key::Enter}); // options, mouse sensitivity chosen
    EXPECT_EQ(MenuAction::SettingChanged, Press(menu, settings, {Key::Right}));
    EXPECT_EQ(MenuOption::MouseSensitivity, menu.changed);
    Press(menu, settings, {Key::Right});
    EXPECT_FLOAT_EQ(1.2f, settings.mouseSensitivity);

    // The cases share one menu and one settings object, so their order matters: each text includes
    // the steps before it. Render scale goes right to 75%, then left to 100%, then left again to
    // AUTO.
    struct Case
    {
        MenuOption option;
        Key key;
        const char* shows; // the entry afterwards
    } cases[] = {
        {MenuOption::InvertLook, Key::Right, "INVERT LOOK   - ON +"},
        {MenuOption::MusicVolume, Key::Right, "MUSIC VOLUME   - 35 +"},
        {MenuOption::EffectsVolume, Key::Left, "EFFECTS VOLUME   - 95 +"},
        {MenuOption::Resolution, Key::Right, "RESOLUTION   - 800X600 +"},
        {MenuOption::RenderScale, Key::Right, "RENDER SCALE   - 75% +"},
        {MenuOption::RenderScale, Key::Left, "RENDER SCALE   - 100% +"},
        {MenuOption::RenderScale, Key::Left, "RENDER SCALE   - AUTO +"},
        {MenuOption::Lighting, Key::Left, "LIGHTING   - OFF +"},
        {MenuOption::Difficulty, Key::Right, "DIFFICULTY   - HARD +"},
        {MenuOption::Difficulty, Key::Left, "DIFFICULTY   - NORMAL +"},
    };
    for (const Case& c : cases)
    {
        // Selects the entry without pressing Up or Down. This works because an option's enum value
        // is also its index among the page's entries, which the text check below uses too.
        menu.selected = static_cast<int>(c.option);
        EXPECT_EQ(MenuAction::SettingChanged, MenuKey(menu, settings, c.key)) << c.shows;
        EXPECT_EQ(c.option, menu.changed);
        EXPECT_EQ(c.shows, ViewOf(menu, settings).entries[static_cast<size_t>(c.option)]);
    }

    // At an end nothing changes and nothing is reported.
    settings.musicVolume = 100;
    menu.selected = static_cast<int>(MenuOption::MusicVolume);
    EXPECT_EQ(MenuAction::None, MenuKey(menu, settings, Key::Right));
    EXPECT_EQ(100, settings.musicVolume);
    // Back sits in the same enum but holds no value: Enter on it returns to the main page, reports
    // no change and leaves the menu open.
    menu.selected = static_cast<int>(MenuOption::Back);
    EXPECT_EQ(MenuAction::None, MenuKey(menu, settings, Key::Enter));
    EXPECT_EQ(MenuPage::Main, menu.page);
}

TEST(PauseMenu, ClosedMenuTakesNoKeys)
{
    // OpenMenu is deliberately not called. On an open menu Enter would give Resume, so None shows
    // that the key was ignored.
    PauseMenu menu;
    Settings settings;
    EXPECT_EQ(MenuAction::None, MenuKey(menu, settings, Key::Enter));
    EXPECT_FALSE(menu.Open());
    EXPECT_TRUE(ViewOf(menu, settings).entries.empty());
}
