/*
 * Turns option text into fields of a Settings object. ParseSettings walks the arguments, asks
 * TakesValue whether the next one belongs to the option, and hands the pair to ApplyOption, which
 * picks the field and checks the text, mostly through the small parsers. Those write their output
 * only on success, so a refused value leaves its field as it was. The first failure ends the
 * parsing with one line in `error`. An option with a value has to be known to both TakesValue and
 * ApplyOption, and Usage describes it separately.
 */
#include "Game/Startup/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace Game
{
    namespace
    {
        bool ParseFrames(const std::string& text, int64_t& frames)
        {
            if (text.empty() || text[0] == '-')
                return false;
            char* end = nullptr;
            // strtoll reports a number too large for it through errno, returning the nearest limit
            // as if it had been read, and it does not reset errno on success. An error left by an
            // earlier call would otherwise refuse a good number.
            errno = 0;
            long long value = std::strtoll(text.c_str(), &end, 10);
            // `end` points at the first character not read, so "12x" stops at the x and is
            // refused, and so is text without a number. Zero is refused as well.
            if (errno != 0 || *end != '\0' || value <= 0)
                return false;
            frames = value;
            return true;
        }

        bool ParseSensitivity(const std::string& text, float& sensitivity)
        {
            char* end = nullptr;
            errno = 0;
            float value = std::strtof(text.c_str(), &end);
            // strtof also accepts "nan". Each comparison with it is false, so the negated range
            // refuses it, where a test for "below 0.05 or above 20" would let it through.
            if (text.empty() || errno != 0 || *end != '\0' || !(value >= 0.05f && value <= 20.0f))
                return false;
            sensitivity = value;
            return true;
        }

        // "WIDTHxHEIGHT", each from 160 to 8192.
        bool ParseSize(const std::string& text, unsigned& width, unsigned& height)
        {
            const size_t x = text.find('x');
            // Both sides must have at least one character: in "640x" the x is at 3 and 3 + 1
            // reaches the size of 4. A second x, as in "640x480x2", stays in the right part and
            // fails the digit test below.
            if (x == std::string::npos || x == 0 || x + 1 >= text.size())
                return false;
            const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
            unsigned values[2];
            for (int i = 0; i < 2; ++i)
            {
                // Digits alone, five at most and at least one from the test above, mean that stoul
                // cannot throw: the largest number it can meet is 99999.
                if (parts[i].find_first_not_of("0123456789") != std::string::npos || parts[i].size() > 5)
                    return false;
                values[i] = static_cast<unsigned>(std::stoul(parts[i]));
                if (values[i] < 160 || values[i] > 8192)
                    return false;
            }
            // Stored only once both parts have passed, so "800x10" does not change the width
            // alone.
            width = values[0];
            height = values[1];
            return true;
        }
    }

    namespace
    {
        // Takes digits only, so signs, spaces and fractions are refused, while leading zeros pass
        // ("007" is 7). The limit of four characters keeps the number at 9999 or less, which stoi
        // can hold, so it does not throw.
        bool ParseWhole(const std::string& text, int low, int high, int& out)
        {
            if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
                return false;
            const int value = std::stoi(text);
            if (value < low || value > high)
                return false;
            out = value;
            return true;
        }

        bool ParseRenderScale(const std::string& text, float& scale)
        {
            if (text == "auto")
            {
                // The word is kept in the same field as a number, as the special value
                // AutoRenderScale, and so skips the range test below.
                scale = AutoRenderScale;
                return true;
            }
            char* end = nullptr;
            errno = 0;
            float value = std::strtof(text.c_str(), &end);
            // Negated for the same reason as in ParseSensitivity: "nan" must fail. Text with
            // anything after the number, such as "0.5x", fails on `end`.
            if (text.empty() || errno != 0 || *end != '\0' || !(value >= 0.25f && value <= 1.0f))
                return false;
            scale = value;
            return true;
        }

        bool ParseOnOff(const std::string& text, bool& out)
        {
            // The match is exact: "On", "true" and "1" are refused rather than read as off.
            if (text != "on" && text != "off")
                return false;
            out = text == "on";
            return true;
        }

        // Options followed by a value.
        bool TakesValue(const std::string& option)
        {
            // An option with a value that is missing from this list would reach ApplyOption with
            // an empty text, and its value would then be taken for the next option.
            for (const char* name : {"--mouse-sensitivity", "--size", "--music-volume", "--effects-volume",
                                     "--render-scale", "--lighting", "--point-lights", "--difficulty", "--root", "--screenshot",
                                     "--frames", "--device"})
                if (option == name)
                    return true;
            return false;
        }
    }

    // Gives the same words that --difficulty accepts, so a name can go back through ApplyOption
    // and yield the same difficulty. A value outside the enum reads as normal.
    const char* DifficultyName(Difficulty difficulty)
    {
        switch (difficulty)
        {
        case Difficulty::Easy: return "easy";
        case Difficulty::Hard: return "hard";
        case Difficulty::Normal:
        default: return "normal";
        }
    }

    // Applies one option to `settings`. The switches at the top ignore `text` and can only be
    // turned on here; the other options check it, except --root, which takes any text, even an
    // empty one.
    bool ApplyOption(const std::string& option, const std::string& text, Settings& settings, std::string& error)
    {
        // Writes the message and returns false, so a branch can refuse in one statement. For
        // --size with 10x10 it gives: --size needs WIDTHxHEIGHT, each from 160 to 8192, not
        // "10x10".
        auto refuse = [&](const std::string& needs) {
            error = option + " needs " + needs + ", not \"" + text + "\"";
            return false;
        };
        if (option == "--help" || option == "-h")
            settings.help = true;
        else if (option == "--profile")
            settings.profile = true;
        else if (option == "--report-aim")
            settings.reportAim = true;
        else if (option == "--invert-look")
            settings.invertLook = true;
        else if (option == "--fullscreen")
            settings.fullscreen = true;
        else if (option == "--mouse-sensitivity")
        {
            if (!ParseSensitivity(text, settings.mouseSensitivity))
                return refuse("a number from 0.05 to 20");
        }
        else if (option == "--size")
        {
            if (!ParseSize(text, settings.windowWidth, settings.windowHeight))
                return refuse("WIDTHxHEIGHT, each from 160 to 8192");
        }
        else if (option == "--music-volume")
        {
            if (!ParseWhole(text, 0, 100, settings.musicVolume))
                return refuse("a whole number from 0 to 100");
        }
        else if (option == "--effects-volume")
        {
            if (!ParseWhole(text, 0, 100, settings.effectsVolume))
                return refuse("a whole number from 0 to 100");
        }
        else if (option == "--render-scale")
        {
            if (!ParseRenderScale(text, settings.renderScale))
                return refuse("auto or a number from 0.25 to 1");
        }
        else if (option == "--lighting")
        {
            if (!ParseOnOff(text, settings.lighting))
                return refuse("on or off");
        }
        else if (option == "--point-lights")
        {
            char* end = nullptr;
            // Needs no errno check: a number too large for long comes back as the limit of long,
            // which the range from 0 to 15 refuses anyway.
            const long count = std::strtol(text.c_str(), &end, 10);
            // Tested before the number's checks, which would refuse the word because strtol reads
            // nothing from it. Auto is stored as -1, outside the range a user can type, so the two
            // cannot be confused.
            if (text == "auto")
                settings.pointLights = -1;
            else if (text.empty() || *end != '\0' || count < 0 || count > 15)
            {
                error = "--point-lights takes auto or a whole number from 0 to 15, not \"" + text + "\"";
                return false;
            }
            else
                settings.pointLights = static_cast<int>(count);
        }
        else if (option == "--difficulty")
        {
            if (text == "easy")
                settings.difficulty = Difficulty::Easy;
            else if (text == "normal")
                settings.difficulty = Difficulty::Normal;
            else if (text == "hard")
                settings.difficulty = Difficulty::Hard;
            else
                return refuse("easy, normal or hard");
        }
        else if (option == "--root")
            settings.assetRoot = text;
        else if (option == "--screenshot")
        {
            // ParseSettings only checks that a value follows, and an empty argument counts as one,
            // so the empty name has to be refused here.
            if (text.empty())
            {
                error = "--screenshot needs a file name";
                return false;
            }
            settings.screenshot = text;
        }
        else if (option == "--frames")
        {
            if (!ParseFrames(text, settings.frames))
                return refuse("a positive whole number");
        }
        else if (option == "--device")
        {
            if (text == "auto")
                settings.device = DeviceChoice::Auto;
            else if (text == "gpu")
                settings.device = DeviceChoice::Gpu;
            else if (text == "cpu")
                settings.device = DeviceChoice::Cpu;
            else
            {
                error = "--device takes auto, gpu or cpu, not \"" + text + "\"";
                return false;
            }
        }
        else
        {
            // Stray words end up here too, since ParseSettings treats an argument that is not a
            // value as an option.
            error = "unknown option \"" + option + "\"";
            return false;
        }
        return true;
    }

    // Applies the arguments from left to right, starting after the program's name, so the last of
    // a repeated option wins. On failure `settings` keeps what the earlier options set.
    bool ParseSettings(int argc, const char* const* argv, Settings& settings, std::string& error)
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string option = argv[i];
            std::string value;
            if (TakesValue(option))
            {
                // The next argument is the value whatever it looks like: "--size --help" gives
                // "--help" to the size parser, which refuses it, and no help is shown.
                if (i + 1 >= argc)
                {
                    error = option + " needs a value";
                    return false;
                }
                // Moves the loop past the value as well, so that it is not read as an option in
                // the next round.
                value = argv[++i];
            }
            if (!ApplyOption(option, value, settings, error))
                return false;
        }
        return true;
    }

    // Builds the help text without printing it. The ranges and defaults are written out by hand,
    // not taken from the parsers or a Settings object, so a limit changed in ApplyOption or its
    // parsers has to be changed here too, and in the message given to `refuse`.
    std::string Usage(const char* program)
    {
        std::ostringstream text;
        text << "Usage: " << program << " [options]\n"
             << "A first-person shooter traced with Lumivex. Run it from a directory that holds Data/,\n"
             << "Lumivex/*.cl and the *.conf files (the build directory or the repository root).\n\n"
             << "Options:\n"
             << "  --root DIR         directory prefix that texture paths inside the model files carry\n"
             << "                     (default: none; the game's models name their images bare)\n"
             << "  --device KIND      auto (default: a GPU, else the processor), gpu or cpu\n"
             << "  --size WxH         window size at start (default: 640x480); the trace has the\n"
             << "                     window's size, one traced pixel per window pixel\n"
             << "  --fullscreen       start full screen (F11 toggles)\n"
             << "  --mouse-sensitivity X  mouse look speed, 1 = 0.004 radians per pixel (default: 1;\n"
             << "                     0.05 to 20)\n"
             << "  --invert-look      moving the mouse forward looks down\n"
             << "  --music-volume N   music volume, 0 to 100 (default: 30)\n"
             << "  --effects-volume N sound effects volume, 0 to 100 (default: 100)\n"
             << "  --render-scale X   trace at X times the window's side, 0.25 to 1, shown scaled up\n"
             << "                     (default: 1); auto lowers and raises it to hold 60 frames/s\n"
             << "  --difficulty D     easy, normal (default) or hard\n"
             << "  --frames N         quit after N frames\n"
             << "  --screenshot FILE  save the last presented frame as an image at exit (PNG, BMP, TGA, JPG)\n"
             << "  --profile          print frames per second and where a frame's time goes,\n"
             << "                     every 5 seconds and at exit\n"
             << "  --lighting on|off  ray-traced lights with shadows (moonlight, braziers, fireballs,\n"
             << "                     the muzzle flash) and glowing fire; off: the plain shading (default: on)\n"
             << "  --point-lights N   the light budget: the N point lights nearest the eye with shadows\n"
             << "                     each frame, besides the moonlight; auto (the default) follows the\n"
             << "                     frame rate, from none (and moonlight without shadows) to 6\n"
             << "  --report-aim       print a line whenever what a shot would hurt, or whether the gun\n"
             << "                     is ready, changes (\"Aim: Enemy03, gun ready\"), for scripts\n"
             << "  --help             this text\n\n"
             << "Keys: Up/Down choose in the menu, Enter confirms (and leaves the win and lose screens\n"
             << "for the menu), W/A/S/D walk, Left Shift runs, the mouse looks, the left button fires,\n"
             << "P pauses, F11 toggles full screen, F12 saves a numbered screenshot, Escape opens the game's\n"
             << "menu in play (resume, options, restart, the title, quit) and quits elsewhere.\n"
             << "The options are kept in $XDG_CONFIG_HOME/viewer/settings.conf (or ~/.config/viewer/);\n"
             << "options on the command line win over the file.\n"
             << "The window title shows the tracer's speed: frames per second and millions of rays per\n"
             << "second of the trace alone (ray generation and rendering), not the game's frame rate.\n";
        return text.str();
    }
}
