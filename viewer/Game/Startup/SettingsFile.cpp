/*
 * Turns the player's persistent choices into text and back, and moves that text to and from disk.
 * Reading passes the whole file to ParseSettingsText, which admits just the names in KeptNames and
 * hands values other than invert-look to ApplyOption, so both sources obey the same value rules.
 * Writing and the console line both start from FormatSettingsText, whose output the parser must
 * accept on the next run.
 */
#include "Game/Startup/SettingsFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Game
{
    namespace
    {
        // The names the file may hold: what the options menu changes.
        const char* const KeptNames[] = {"mouse-sensitivity", "invert-look",  "music-volume", "effects-volume",
                                         "size",              "render-scale", "lighting",     "difficulty"};

        // Refuses options that the command line may know but the file may not hold, such as
        // "frames", before ApplyOption sees them.
        bool Kept(const std::string& name)
        {
            for (const char* kept : KeptNames)
                if (name == kept)
                    return true;
            return false;
        }

        std::string Trim(const std::string& text)
        {
            // std::getline removes just the "\n", so "\r" counts as blank here and a file with
            // Windows line ends still parses.
            const size_t first = text.find_first_not_of(" \t\r");
            if (first == std::string::npos)
                return "";
            const size_t last = text.find_last_not_of(" \t\r");
            return text.substr(first, last - first + 1);
        }
    }

    std::string DefaultSettingsFilePath()
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A variable that is set but empty counts as unset.
        if (config && *config)
            return std::string(config) + "/viewer/settings.conf";
        const char* home = std::getenv("HOME");
        if (home && *home)
            return std::string(home) + "/.config/viewer/settings.conf";
        return "";
    }

    bool ParseSettingsText(const std::string& text, Settings& settings, std::string& error)
    {
        // Lines are applied to a copy that starts from the caller's values, so a setting the text
        // omits keeps its value and an error halfway discards the lines before it.
        Settings parsed = settings;
        std::istringstream lines(text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number)
        {
            // The cut comes before the split, so "size = 800x600 # small" leaves "size = 800x600",
            // and no value can contain '#'.
            const size_t comment = line.find('#');
            if (comment != std::string::npos)
                line.erase(comment);
            line = Trim(line);
            if (line.empty())
                continue;
            const std::string where = "line " + std::to_string(number) + ": ";
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
            {
                error = where + "\"" + line + "\" is not \"name = value\"";
                return false;
            }
            const std::string name = Trim(line.substr(0, equals));
            const std::string value = Trim(line.substr(equals + 1));
            if (!Kept(name))
            {
                error = where + "unknown setting \"" + name + "\"";
                return false;
            }
            std::string why;
            if (name == "invert-look")
            {
                if (value != "on" && value != "off")
                {
                    error = where + "invert-look needs on or off, not \"" + value + "\"";
                    return false;
                }
                parsed.invertLook = value == "on";
            }
            else if (!ApplyOption("--" + name, value, parsed, why))
            {
                // Drops the leading "--", which relies on ApplyOption starting its error with the
                // dashed option; substr throws if the text has fewer than two characters.
                error = where + why.substr(2); // the name as the file writes it
                return false;
            }
        }
        settings = parsed;
        return true;
    }

    std::string FormatSettingsText(const Settings& settings)
    {
        char sensitivity[32];
        // "%g" keeps six significant digits and no trailing zeros: 1.0f becomes "1", 0.75f "0.75".
        std::snprintf(sensitivity, sizeof(sensitivity), "%g", settings.mouseSensitivity);
        char scale[32];
        if (settings.renderScale == AutoRenderScale)
            std::snprintf(scale, sizeof(scale), "auto");
        else
            std::snprintf(scale, sizeof(scale), "%g", settings.renderScale);
        std::ostringstream text;
        // A name written here must also be in KeptNames, or the next read rejects the whole file.
        text << "# The viewer's options, written by its options menu. The command line wins over them.\n"
             << "mouse-sensitivity = " << sensitivity << "\n"
             << "invert-look = " << (settings.invertLook ? "on" : "off") << "\n"
             << "music-volume = " << settings.musicVolume << "\n"
             << "effects-volume = " << settings.effectsVolume << "\n"
             << "size = " << settings.windowWidth << "x" << settings.windowHeight << "\n"
             << "render-scale = " << scale << "\n"
             << "lighting = " << (settings.lighting ? "on" : "off") << "\n"
             << "difficulty = " << DifficultyName(settings.difficulty) << "\n";
        return text.str();
    }

    std::string SettingsLine(const Settings& settings)
    {
        std::istringstream lines(FormatSettingsText(settings));
        std::string line;
        std::string joined;
        while (std::getline(lines, line))
            if (!line.empty() && line[0] != '#')
                joined += (joined.empty() ? "" : ", ") + line;
        return joined + " (kept in " + (settings.settingsFile.empty() ? "no file" : "\"" + settings.settingsFile + "\"") +
               ")";
    }

    bool ReadSettingsFile(const std::string& path, Settings& settings, std::string& error)
    {
        std::error_code status;
        // The error_code overload reports trouble through `status` instead of throwing.
        if (path.empty() || !std::filesystem::exists(path, status))
            return true;
        std::ifstream file(path);
        // Opening a directory as a stream can succeed on some platforms, hence the separate test
        // for a regular file.
        if (!std::filesystem::is_regular_file(path, status) || !file)
        {
            error = "cannot be read";
            return false;
        }
        std::ostringstream text;
        text << file.rdbuf();
        return ParseSettingsText(text.str(), settings, error);
    }

    bool WriteSettingsFile(const std::string& path, const Settings& settings, std::string& error)
    {
        std::error_code status;
        // Empty for a bare file name, where there is no directory to create. A failed creation
        // surfaces below, when the partial file cannot be written.
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, status);
        // Written beside and renamed over: a game killed mid-write leaves the old file whole.
        const std::string partial = path + ".new";
        {
            std::ofstream file(partial, std::ios::trunc);
            file << FormatSettingsText(settings);
            // Output is buffered, so a full disk may show only at the flush; a failed open is
            // caught here too. The enclosing block closes the stream before the rename.
            if (!file.flush())
            {
                error = "cannot write \"" + partial + "\"";
                return false;
            }
        }
        std::filesystem::rename(partial, path, status);
        // The rename clears `status` on success, so an earlier directory error does not linger
        // here.
        if (status)
        {
            error = "cannot replace \"" + path + "\": " + status.message();
            return false;
        }
        return true;
    }
}
