/*
 * Runs the pause menu as a small state machine of pages, each with a selected entry, and draws
 * nothing itself. MenuKey moves the selection, edits the caller's settings in place or switches
 * pages, and returns an action for the caller to carry out. ViewOf then turns the current page and
 * settings into plain text for display. The entry tables, the enums and the selected index are
 * tied together by position, so a new entry has to go into the same place in each.
 */
#include "Game/Loop/PauseMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Game
{
    // Right moves towards the end of this list and Left towards its front, so the order is what
    // the player steps through.
    const std::vector<WindowSize> MenuResolutions = {{640, 480},   {800, 600},   {1024, 768},
                                                     {1280, 720},  {1600, 900},  {1920, 1080}};
    // The automatic scale comes first, which also makes it the value an unlisted scale falls back
    // to. After it the scales shrink, so Right lowers the resolution traced.
    const std::vector<float> MenuRenderScales = {AutoRenderScale, 1.0f, 0.75f, 0.5f, 0.35f, 0.25f};

    namespace
    {
        const char* const MainEntries[] = {"RESUME", "OPTIONS", "RESTART", "BACK TO THE TITLE", "QUIT"};
        // Positions in MainEntries; Take compares the selected index with these.
        enum MainEntry { ResumeEntry, OptionsEntry, RestartEntry, TitleEntry, QuitEntry, MainEntryCount };
        const char* const ConfirmEntries[] = {"NO, PLAY ON", "YES, QUIT"};
        // Indexed by MenuOption in ViewOf, so the names must follow the order of that enum.
        const char* const OptionNames[] = {"MOUSE SENSITIVITY", "INVERT LOOK",  "MUSIC VOLUME",
                                           "EFFECTS VOLUME",    "RESOLUTION",   "RENDER SCALE",
                                           "LIGHTING",          "DIFFICULTY",   "BACK"};
        constexpr int OptionCount = static_cast<int>(MenuOption::Count);

        // The number of selectable entries, used as the modulus for wrapping. A closed menu has
        // none, so MenuKey must turn it away before dividing.
        int EntryCount(MenuPage page)
        {
            switch (page)
            {
            case MenuPage::Main: return MainEntryCount;
            case MenuPage::Options: return OptionCount;
            case MenuPage::ConfirmQuit: return 2;
            case MenuPage::Closed:
            default: return 0;
            }
        }

        // Moves one place through a list and stops at its ends instead of wrapping, so the last
        // value plus one notch gives the last value again. A current value that is not listed
        // ignores the direction. The list must not be empty.
        template <typename T, typename Same>
        T StepThrough(const std::vector<T>& values, const T& current, int direction, Same same)
        {
            auto at = std::find_if(values.begin(), values.end(), [&](const T& v) { return same(v, current); });
            if (at == values.end()) // a value from the command line: the first listed one
                return values.front();
            const int index = std::clamp(static_cast<int>(at - values.begin()) + direction, 0,
                                         static_cast<int>(values.size()) - 1);
            return values[static_cast<size_t>(index)];
        }

        // Changes one option by one notch; false when it stayed (at an end, or Back).
        bool Change(Settings& settings, MenuOption option, int direction)
        {
            // Kept so that a notch swallowed by a clamp can be told from a real change.
            const Settings before = settings;
            switch (option)
            {
            case MenuOption::MouseSensitivity:
                // Rounding to tenths stops float errors from piling up over many presses and
                // brings odd values onto the grid: 1.04 plus one notch is 1.14, which becomes 1.1.
                // At 5.0 a further Right clamps back to 5.0 and reports no change.
                settings.mouseSensitivity =
                    std::clamp(std::round((settings.mouseSensitivity + 0.1f * static_cast<float>(direction)) * 10.0f) / 10.0f,
                               0.1f, 5.0f);
                return settings.mouseSensitivity != before.mouseSensitivity;
            case MenuOption::InvertLook:
                // Left and Right both flip a switch, so this cannot be at an end.
                settings.invertLook = !settings.invertLook;
                return true;
            case MenuOption::MusicVolume:
                // A value off the grid of five keeps its offset until it meets a limit: 98 goes up
                // to 100, then down to 95.
                settings.musicVolume = std::clamp(settings.musicVolume + 5 * direction, 0, 100);
                return settings.musicVolume != before.musicVolume;
            case MenuOption::EffectsVolume:
                settings.effectsVolume = std::clamp(settings.effectsVolume + 5 * direction, 0, 100);
                return settings.effectsVolume != before.effectsVolume;
            case MenuOption::Resolution:
            {
                // Width and height are matched and replaced as a pair, so 1024 by 768 goes right
                // to 1280 by 720. A size with only one listed side counts as unlisted.
                const WindowSize size = StepThrough(
                    MenuResolutions, {settings.windowWidth, settings.windowHeight}, direction,
                    [](const WindowSize& a, const WindowSize& b) { return a.width == b.width && a.height == b.height; });
                settings.windowWidth = size.width;
                settings.windowHeight = size.height;
                return settings.windowWidth != before.windowWidth || settings.windowHeight != before.windowHeight;
            }
            case MenuOption::RenderScale:
                // The tolerance lets a scale that differs slightly from the listed float still
                // find its place.
                settings.renderScale = StepThrough(MenuRenderScales, settings.renderScale, direction,
                                                   [](float a, float b) { return std::fabs(a - b) < 1e-3f; });
                return settings.renderScale != before.renderScale;
            case MenuOption::Lighting:
                settings.lighting = !settings.lighting;
                return true;
            case MenuOption::Difficulty:
            {
                // The clamp comes before the cast, so the result stays within the three levels.
                const int level = std::clamp(static_cast<int>(settings.difficulty) + direction, 0, 2);
                settings.difficulty = static_cast<Difficulty>(level);
                return settings.difficulty != before.difficulty;
            }
            case MenuOption::Back:
            case MenuOption::Count:
            default:
                return false;
            }
        }

        std::string ValueText(const Settings& settings, MenuOption option)
        {
            char text[32];
            switch (option)
            {
            case MenuOption::MouseSensitivity:
                std::snprintf(text, sizeof(text), "%.1f", settings.mouseSensitivity);
                return text;
            case MenuOption::InvertLook: return settings.invertLook ? "ON" : "OFF";
            case MenuOption::MusicVolume: return std::to_string(settings.musicVolume);
            case MenuOption::EffectsVolume: return std::to_string(settings.effectsVolume);
            case MenuOption::Resolution:
                return std::to_string(settings.windowWidth) + "X" + std::to_string(settings.windowHeight);
            case MenuOption::RenderScale:
                // Tested first because the automatic setting is a marker and would make no sense
                // as a percentage.
                if (settings.renderScale == AutoRenderScale)
                    return "AUTO";
                // Rounded, since a product just under a whole number would otherwise lose a
                // percent when cut.
                return std::to_string(static_cast<int>(std::lround(settings.renderScale * 100.0f))) + "%";
            case MenuOption::Lighting: return settings.lighting ? "ON" : "OFF";
            case MenuOption::Difficulty:
                switch (settings.difficulty)
                {
                case Difficulty::Easy: return "EASY";
                case Difficulty::Hard: return "HARD";
                case Difficulty::Normal:
                default: return "NORMAL";
                }
            case MenuOption::Back:
            case MenuOption::Count:
            default: return "";
            }
        }

        // Page and selection change together, because an index left over from a longer page could
        // lie outside the new one.
        void Show(PauseMenu& menu, MenuPage page, int selected)
        {
            menu.page = page;
            menu.selected = selected;
        }

        // Carries out Enter on the selected entry. Moves between pages are finished here and
        // return None; the other choices close the menu first and leave the work to the caller.
        MenuAction Take(PauseMenu& menu)
        {
            switch (menu.page)
            {
            case MenuPage::Main:
                switch (menu.selected)
                {
                case ResumeEntry: Show(menu, MenuPage::Closed, 0); return MenuAction::Resume;
                case OptionsEntry: Show(menu, MenuPage::Options, 0); return MenuAction::None;
                case RestartEntry: Show(menu, MenuPage::Closed, 0); return MenuAction::Restart;
                case TitleEntry: Show(menu, MenuPage::Closed, 0); return MenuAction::BackToTitle;
                // Selection starts on the refusal, so pressing Enter twice on QUIT does not end
                // the game.
                case QuitEntry: Show(menu, MenuPage::ConfirmQuit, 0); return MenuAction::None;
                default: return MenuAction::None;
                }
            case MenuPage::Options:
                // Enter does nothing on the other options, which change with Left and Right only.
                // Going back selects OPTIONS, where the player came from.
                if (menu.selected == static_cast<int>(MenuOption::Back))
                    Show(menu, MenuPage::Main, OptionsEntry);
                return MenuAction::None;
            case MenuPage::ConfirmQuit:
                // Entry 1 is the confirmation; the other one returns to the main page with QUIT
                // still selected.
                if (menu.selected == 1)
                {
                    Show(menu, MenuPage::Closed, 0);
                    return MenuAction::Quit;
                }
                Show(menu, MenuPage::Main, QuitEntry);
                return MenuAction::None;
            case MenuPage::Closed:
            default:
                return MenuAction::None;
            }
        }
    }

    void OpenMenu(PauseMenu& menu) { Show(menu, MenuPage::Main, ResumeEntry); }

    MenuAction MenuKey(PauseMenu& menu, Settings& settings, sf::Keyboard::Key key)
    {
        if (!menu.Open())
            return MenuAction::None;
        const int count = EntryCount(menu.page);
        switch (key)
        {
        case sf::Keyboard::Up:
            // Adding count - 1 steps back without a negative operand, whose remainder would be
            // negative: from entry 0 of 5 it gives 4, the last one.
            menu.selected = (menu.selected + count - 1) % count;
            return MenuAction::None;
        case sf::Keyboard::Down:
            menu.selected = (menu.selected + 1) % count;
            return MenuAction::None;
        case sf::Keyboard::Enter:
            return Take(menu);
        case sf::Keyboard::Left:
        case sf::Keyboard::Right:
            // The page is checked first because the selected index means a MenuOption on the
            // options page alone. Change runs only after that test and has already edited the
            // settings when it returns true.
            if (menu.page == MenuPage::Options &&
                Change(settings, static_cast<MenuOption>(menu.selected), key == sf::Keyboard::Right ? 1 : -1))
            {
                // Tells the caller which setting to apply. It is not cleared afterwards, so it is
                // meaningful only together with SettingChanged.
                menu.changed = static_cast<MenuOption>(menu.selected);
                return MenuAction::SettingChanged;
            }
            return MenuAction::None;
        case sf::Keyboard::Escape:
            // Escape goes up one level: the main page closes and resumes play, while a subpage
            // returns to the entry that opened it. On the quit question it therefore counts as a
            // no.
            if (menu.page == MenuPage::Main)
            {
                Show(menu, MenuPage::Closed, 0);
                return MenuAction::Resume;
            }
            Show(menu, MenuPage::Main, menu.page == MenuPage::Options ? OptionsEntry : QuitEntry);
            return MenuAction::None;
        default:
            return MenuAction::None;
        }
    }

    // Builds the text afresh from the settings on each call, so a changed value shows in the next
    // view without any update step. A closed menu adds neither heading nor entries.
    MenuView ViewOf(const PauseMenu& menu, const Settings& settings)
    {
        MenuView view;
        view.selected = menu.selected;
        switch (menu.page)
        {
        case MenuPage::Main:
            view.heading = "PAUSED";
            view.entries.assign(std::begin(MainEntries), std::end(MainEntries));
            break;
        case MenuPage::Options:
            view.heading = "OPTIONS";
            for (int i = 0; i < OptionCount; ++i)
            {
                const std::string value = ValueText(settings, static_cast<MenuOption>(i));
                // An empty value marks BACK, which gets no minus and plus signs since it cannot be
                // adjusted. A sensitivity of 1 reads "MOUSE SENSITIVITY   - 1.0 +".
                view.entries.push_back(value.empty() ? OptionNames[i]
                                                     : std::string(OptionNames[i]) + "   - " + value + " +");
            }
            break;
        case MenuPage::ConfirmQuit:
            view.heading = "QUIT THE GAME?";
            view.entries.assign(std::begin(ConfirmEntries), std::end(ConfirmEntries));
            break;
        case MenuPage::Closed:
        default:
            break;
        }
        return view;
    }
}
