/*
 * Turns the command line into an Options value and builds the help text that describes it.
 * ParseOptions walks the arguments once and hands each value's text to a small parser, which
 * returns the converted value or throws std::invalid_argument with a message for the user. The
 * kind names and default configurations come from the library's kAggregateKindNames, so parsing
 * and help follow the same table. That table is read both by position and by its type field, so
 * entry k has to carry type k.
 */
#include "Options.h"

#include "Lumivex/Aggregates/AggregateKindNames.h"

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace
{
    using LumivexCore::kAggregateKindNames;

    // The library's names of the kinds, in lower case, by type value.
    const std::vector<std::string>& KindNames()
    {
        // Built on the first call and kept until the program ends, which is what lets KindName
        // hand out a pointer into it.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> lower;
            for (const LumivexCore::AggregateKindNames& kind : kAggregateKindNames)
            {
                // A copy, as the library's table stays as it is. The cast below matters because
                // std::tolower is undefined for negative char values.
                std::string name = kind.name;
                for (char& c : name)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                lower.push_back(name);
            }
            return lower;
        }();
        return names;
    }

    // "a, b, c" or, with last, "a, b last c".
    std::string ListOf(const std::vector<std::string>& items, const char* last = ", ")
    {
        std::string list;
        // The separator goes before each item but the first, so a single item gets none and an
        // empty list gives "". With last = " or ", the items a, b, c become "a, b or c".
        for (std::size_t i = 0; i < items.size(); ++i)
            list += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
        return list;
    }

    // Kinds whose shippedConfig is "" are skipped; the pointer itself must not be null, since its
    // first character is read.
    std::vector<std::string> ShippedConfigs()
    {
        std::vector<std::string> configs;
        for (const LumivexCore::AggregateKindNames& kind : kAggregateKindNames)
            if (*kind.shippedConfig != '\0')
                configs.push_back(kind.shippedConfig);
        return configs;
    }

    // The whole text must be consumed: "1.5x" stops at the x and is refused. Empty text needs its
    // own test because there end already points at the terminator. strtof also accepts "nan" and
    // "inf", so callers that need a range must check it.
    float ParseNumber(const std::string& option, const std::string& text)
    {
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        if (text.empty() || *end != '\0')
            throw std::invalid_argument(option + ": '" + text + "' is not a number");
        return value;
    }

    std::array<float, 3> ParseVector(const std::string& option, const std::string& text)
    {
        std::array<float, 3> v{};
        std::size_t start = 0;
        for (int i = 0; i < 3; ++i)
        {
            const std::size_t comma = text.find(',', start);
            // The first two numbers must be followed by a comma and the third must not, so both
            // "1,2" and "1,2,3,4" are refused. For "0,1.5,-2" the commas are found at 1 and 5,
            // giving "0", "1.5" and "-2".
            if ((i < 2) != (comma != std::string::npos))
                throw std::invalid_argument(option + " needs three comma-separated numbers, like 0,1.5,-2");
            v[i] = ParseNumber(option, text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // After the third number comma is npos and this wraps to 0, which is no longer read.
            start = comma + 1;
        }
        return v;
    }

    // point:X,Y,Z:R,G,B:RADIUS or sun:X,Y,Z:R,G,B, optionally followed by :noshadows.
    Lumivex::Light ParseLight(const std::string& option, const std::string& text)
    {
        std::vector<std::string> parts;
        for (std::size_t start = 0;;)
        {
            const std::size_t colon = text.find(':', start);
            // For the last part colon is npos; the huge length that results is cut by substr to
            // the end of the text.
            parts.push_back(text.substr(start, colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        Lumivex::Light light{};
        light.shadows = true;
        // Removed before the parts are counted, so "sun:0,1,0:1,1,1:noshadows" drops from four
        // parts to the three a sun needs.
        if (!parts.empty() && parts.back() == "noshadows")
        {
            light.shadows = false;
            parts.pop_back();
        }
        const bool point = parts.size() == 4 && parts[0] == "point";
        if (!point && !(parts.size() == 3 && parts[0] == "sun"))
            throw std::invalid_argument(option + ": '" + text +
                                        "' is neither point:X,Y,Z:R,G,B:RADIUS nor sun:X,Y,Z:R,G,B");
        // The second part is a position for a point light and a direction for a sun; the loop
        // below picks the matching array.
        light.kind = point ? Lumivex::Light::Point : Lumivex::Light::Directional;
        const std::array<float, 3> where = ParseVector(option, parts[1]);
        const std::array<float, 3> colour = ParseVector(option, parts[2]);
        for (int i = 0; i < 3; ++i)
        {
            (point ? light.position : light.direction)[i] = where[std::size_t(i)];
            light.colour[i] = colour[std::size_t(i)];
        }
        light.radius = point ? ParseNumber(option, parts[3]) : 0.0f;
        return light;
    }

    // An overflowing number is refused too, as strtol then returns the largest or smallest long,
    // outside 1 to largest. The same check keeps the cast to int from losing anything.
    int ParsePositive(const std::string& option, const std::string& text, int largest)
    {
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < 1 || value > largest)
            throw std::invalid_argument(option + ": '" + text + "' is not a whole number from 1 to " +
                                        std::to_string(largest));
        return int(value);
    }
}

const char* Usage()
{
    // Static so that the returned pointer outlives the call. The kinds, configurations and light
    // limit are filled in from the code, while defaults such as 640x480 are plain text and must be
    // changed together with Options.
    static const std::string usage =
           "Usage: lumivex-render [MODEL] [options]\n"
           "\n"
           "Loads a model (any format Assimp reads; without one, a small built-in scene), builds\n"
           "the chosen acceleration structure, traces it on the OpenCL CPU device and writes a PNG.\n"
           "Prints the build and trace figures. Runs from any directory: kernel sources and\n"
           "configuration files in the working directory win, else the installed or built-in ones\n"
           "serve.\n"
           "\n"
           "  --kind KIND      " + ListOf(KindNames(), " or ") + " (default: " +
           KindName(Options().kind) + ", textured)\n"
           "  --config PATH    build configuration (default: " + ListOf(ShippedConfigs()) + ")\n"
           "  --eye X,Y,Z      camera position (default: in front of the model, framing it)\n"
           "  --target X,Y,Z   point looked at (default: the model's centre)\n"
           "  --up X,Y,Z       up direction (default: 0,1,0)\n"
           "  --fov DEGREES    vertical field of view (default: 60)\n"
           "  --size WxH       image size in pixels (default: 640x480)\n"
           "  --frames N       traced frames timed after a warm-up; the median is printed (default: 5)\n"
           "  --output PATH    where to write the image (default: render.png)\n"
           "  --light point:X,Y,Z:R,G,B:RADIUS   a point light with shadows (repeat for more, up to " +
           std::to_string(Lumivex::Renderer::kMaxLights) + ")\n"
           "  --light sun:X,Y,Z:R,G,B             a directional light with shadows from direction X,Y,Z\n"
           "                   (with lights the fixed key light and headlight give way to them; colours\n"
           "                   are linear, 1 = the full albedo; add :noshadows for a light without shadows)\n"
           "  --help           show this text\n"
           "\n"
           "Example: lumivex-render ../shared/scenes/sponza/sponza.obj --eye -15,2.5,0 --target 5,4.5,0\n";
    return usage.c_str();
}

// The kind is not checked here, so it must be a valid table index.
const char* KindName(int kind) { return KindNames()[std::size_t(kind)].c_str(); }

// Gives "" for a kind that has no shipped configuration.
const char* DefaultConfig(int kind) { return kAggregateKindNames[kind].shippedConfig; }

// Options may come in any order, and a repeated one replaces the earlier value, except that each
// --light adds a light. --help does not stop the parsing, so a bad argument after it still throws.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Advances the loop's i, so the value is not read again as an argument. It is taken even
        // if it starts with a dash, which "--eye -15,2.5,0" depends on.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc || std::string(argv[i + 1]).empty())
                throw std::invalid_argument(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--help" || argument == "-h")
            options.showHelp = true;
        else if (argument == "--output" || argument == "-o")
            options.output = value();
        else if (argument == "--kind")
        {
            const std::string kind = value();
            // Clears the default kind first; otherwise an unknown name would silently keep it. The
            // comparison is exact, so names must be given in lower case.
            options.kind = -1;
            for (std::size_t k = 0; k < std::size(kAggregateKindNames); ++k)
                if (kind == KindNames()[k])
                    options.kind = kAggregateKindNames[k].type;
            if (options.kind < 0)
                throw std::invalid_argument("--kind: '" + kind + "' is none of " + ListOf(KindNames()));
        }
        else if (argument == "--config")
            options.config = value();
        else if (argument == "--eye")
            options.eye = ParseVector(argument, value());
        else if (argument == "--target")
            options.target = ParseVector(argument, value());
        else if (argument == "--up")
            options.up = ParseVector(argument, value());
        else if (argument == "--fov")
        {
            options.fieldOfView = ParseNumber(argument, value());
            // Written as a negated range so that "nan" is refused as well: both comparisons are
            // false for it.
            if (!(options.fieldOfView > 0.0f && options.fieldOfView < 180.0f))
                throw std::invalid_argument("--fov must lie between 0 and 180 degrees");
        }
        else if (argument == "--size")
        {
            const std::string size = value();
            const std::size_t x = size.find('x');
            if (x == std::string::npos)
                throw std::invalid_argument("--size needs WIDTHxHEIGHT, like 640x480");
            // "640x480" splits at index 3 into "640" and "480". Only the first x splits, so in
            // "640x480x2" the height text "480x2" is refused.
            options.width = ParsePositive(argument, size.substr(0, x), 8192);
            options.height = ParsePositive(argument, size.substr(x + 1), 8192);
        }
        else if (argument == "--light")
            options.lights.push_back(ParseLight(argument, value()));
        else if (argument == "--frames")
            options.frames = ParsePositive(argument, value(), 1000);
        else if (!argument.empty() && argument[0] == '-')
            throw std::invalid_argument("unknown option '" + argument + "'");
        else if (options.model.empty())
            options.model = argument;
        else
            throw std::invalid_argument("only one model file, not also '" + argument + "'");
    }
    // Has to wait until the loop is done, because --kind may come after other options and decides
    // which default applies.
    if (options.config.empty())
        options.config = DefaultConfig(options.kind);
    return options;
}
