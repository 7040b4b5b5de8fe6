/*
 * Parses a small text file into typed values when a Config is constructed; afterwards the object
 * is only read. The constructor picks the text and feeds it line by line to ReadLine, which tracks
 * the open sections and passes key lines to ReadKeyLine, where ParseValue chooses the type from
 * the spelling. The plain getters answer a missing or unsuitable key with a fixed value, while the
 * range-checked ones throw through RefuseValue, which uses the path, the written text and the
 * misplaced-brace note collected during parsing.
 */
#include "Lumivex/Config/Config.h"

#include "Lumivex/Console/Console.h"
#include "Lumivex/Context/KernelSource.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace LumivexCore
{
    namespace
    {
        void ReportInvalidFormat() { ConsolePrintf("Error: Invalid file format for config\n"); }

        // The cast matters for bytes from 0x80 up, as in UTF-8 text: where char is signed they are
        // negative, and std::isspace is undefined for those.
        bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
        bool IsDigit(char c) { return c >= '0' && c <= '9'; }

        // Text of nothing but whitespace gives "", as begin then runs up to end.
        std::string Trim(const std::string& text)
        {
            size_t begin = 0;
            size_t end = text.size();
            while (begin < end && IsSpace(text[begin]))
                ++begin;
            while (end > begin && IsSpace(text[end - 1]))
                --end;
            return text.substr(begin, end - begin);
        }

        // Empty text passes, having no character that fails. A sign does not pass, so "-5" is not
        // an integer here.
        bool IsIntegerText(const std::string& value)
        {
            for (char c : value)
                if (!IsDigit(c))
                    return false;
            return true;
        }

        // Digits with at most one "." anywhere, optionally ended by a single "f".
        bool IsFloatText(const std::string& value)
        {
            size_t length = value.size();
            size_t firstF = value.find('f');
            if (firstF != std::string::npos)
            {
                if (firstF != value.size() - 1)
                    return false;
                // The "f" is left out of the digit check: for "1.5f" firstF is 3, and only "1.5"
                // is checked below.
                length = firstF;
            }
            // Only the first point is exempt from the digit test, so "1.2.3" fails at its second
            // one.
            size_t firstPoint = value.find('.');
            for (size_t i = 0; i < length; ++i)
                if (i != firstPoint && !IsDigit(value[i]))
                    return false;
            return true;
        }

        // The length test keeps a lone quote character from counting as both the opening and the
        // closing one.
        bool IsQuoted(const std::string& value)
        {
            if (value.size() < 2)
                return false;
            char first = value.front();
            char last = value.back();
            return (first == '"' && last == '"') || (first == '\'' && last == '\'');
        }

        // Integers beyond 32 bits are clamped rather than wrapped, so a huge
        // limit stays a huge limit.
        int32_t ToInt32(const std::string& digits)
        {
            // strtoull returns its largest value on overflow, so even longer digit strings reach
            // the clamp: "3000000000" becomes 2147483647.
            unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, 10);
            return parsed > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(parsed);
        }

        // Expects a value that starts with "(" and ends with ")", which ParseValue has checked.
        // "(1, 2)" gives the inner text "1, 2" and the result (1, 2, 0, 0); components after the
        // fourth are not read.
        float4 ToVector(const std::string& value)
        {
            size_t open = value.find('(');
            size_t close = value.rfind(')');
            std::string inner = value.substr(open + 1, close - open - 1);
            float4 result = {0.0f, 0.0f, 0.0f, 0.0f};
            size_t begin = 0;
            for (int component = 0; component < 4; ++component)
            {
                size_t comma = inner.find(',', begin);
                // At the last component comma is npos, and substr cuts the oversized length to the
                // end of the text. Unlike a plain number, a component may have a sign, since atof
                // reads it.
                result[component] = static_cast<float>(std::atof(Trim(inner.substr(begin, comma - begin)).c_str()));
                if (comma == std::string::npos)
                    break; // fewer than four components: the rest stay 0
                begin = comma + 1;
            }
            return result;
        }
    }

    // Each constructor sets the type together with the matching allocation. The destructor and the
    // getters cast by type alone, so neither may be changed without the other.
    Config::sConstant::sConstant(int32_t intValue) : type(Integer), value(new int32_t(intValue)) {}
    Config::sConstant::sConstant(float floatValue) : type(Float), value(new float(floatValue)) {}
    Config::sConstant::sConstant(const std::string& stringValue) : type(String), value(new std::string(stringValue)) {}
    Config::sConstant::sConstant(const float4& vectorValue) : type(Vector), value(new float4(vectorValue)) {}

    Config::sConstant::~sConstant()
    {
        // A void pointer cannot be deleted as such: the cast gives delete the real type, which the
        // string needs for its destructor to run.
        switch (type)
        {
        case Integer: delete static_cast<int32_t*>(value); break;
        case Float: delete static_cast<float*>(value); break;
        case String: delete static_cast<std::string*>(value); break;
        case Vector: delete static_cast<float4*>(value); break;
        }
    }

    Config::Config(const std::string& path) : mPath(path)
    {
        // Checked before reading: a file of gigabytes (a wrong path, a
        // damaged file) would otherwise be read whole.
        std::error_code sizeError;
        // The overload with an error code does not throw: for a missing file it sets sizeError,
        // and the search below still gets its chance at a fallback.
        const uintmax_t bytes = std::filesystem::file_size(path, sizeError);
        if (!sizeError && bytes > kLargestFile)
            throw std::runtime_error("Build configuration \"" + path + "\" is " + std::to_string(bytes) +
                                     " bytes, more than the " + std::to_string(kLargestFile) +
                                     " any configuration needs: is it the right file?");

        // The path as given, else the installed copy of a file of that name
        // beside the library, else the shipped file built into it; a fallback
        // is named on the console the first time it serves.
        const KernelSource source = FindKernelSource(path, InstalledKernelDirectory());
        // An empty origin means the file was found nowhere; RefuseValue later uses this to tell a
        // missing key from a missing file.
        mOpened = !source.origin.empty();
        if (mOpened && source.origin != "the working directory")
        {
            // Shared by all Config objects of the process, so a path read again for a later build
            // is not announced a second time.
            static std::mutex announced;
            static std::set<std::string> paths;
            std::lock_guard<std::mutex> lock(announced); // builds may run on several threads
            if (paths.insert(path).second)
                ConsolePrintf("Lumivex: configuration \"%s\" from %s\n", path.c_str(), source.origin.c_str());
        }
        // A byte order mark, as some editors write at the start of UTF-8
        // text, belongs to no line.
        const char* const kByteOrderMark = "\xEF\xBB\xBF";
        // On text shorter than three bytes compare looks at what there is, so an empty text passes
        // through unchanged and yields no lines.
        std::istringstream text(source.text.compare(0, 3, kByteOrderMark) == 0 ? source.text.substr(3) : source.text);
        std::string line;
        for (int number = 1; std::getline(text, line); ++number)
            ReadLine(line, number);
    }

    // The order of the tests decides: "=" comes before the braces, so a brace inside a value does
    // no harm to the sections. The lines "BVH", "{", "Size = 4", "}" push BVH, skip the brace,
    // store 4 under "BVH.Size" and pop BVH again.
    void Config::ReadLine(const std::string& rawLine, int number)
    {
        std::string line = Trim(rawLine);
        if (line.empty() || line.compare(0, 2, "//") == 0)
            return;
        size_t equals = line.find('=');
        if (equals != std::string::npos)
        {
            ReadKeyLine(line, equals);
            return;
        }
        if (line.find('{') != std::string::npos)
        {
            // A name before the brace opens no section; a refusal of a key
            // the reader then misses names the line.
            if (line != "{" && mMisplacedBrace.empty())
                mMisplacedBrace = "line " + std::to_string(number) + " \"" + line +
                                  "\" opens no section: write the section's name alone on its line, the \"{\" below it";
            return;
        }
        if (line.find('}') != std::string::npos)
        {
            if (mSections.empty())
                ReportInvalidFormat();
            else
                mSections.pop_back();
            return;
        }
        // The name counts as open from here on, whether or not a "{" follows; only a line with "}"
        // takes it off again.
        mSections.push_back(line);
    }

    // equals is the position of the first "=" in the line, so further ones belong to the value.
    void Config::ReadKeyLine(const std::string& line, size_t equals)
    {
        std::string fullKey;
        for (const std::string& section : mSections)
            fullKey += section + ".";
        fullKey += Trim(line.substr(0, equals));

        const std::string written = Trim(line.substr(equals + 1));
        std::unique_ptr<sConstant> constant = ParseValue(written);
        if (mConstants.count(fullKey) != 0)
        {
            ReportInvalidFormat(); // the first value stays
            return;
        }
        // Both maps are filled together, after the duplicate check, so the written text kept for a
        // key belongs to the value stored for it.
        mConstants.emplace(fullKey, std::move(constant));
        mWrittenValues.emplace(fullKey, written);
    }

    std::unique_ptr<Config::sConstant> Config::ParseValue(const std::string& value)
    {
        // Must come before the float test, which plain digits would pass too: "5" would then
        // become a Float, and GetIntInRange would refuse it.
        if (IsIntegerText(value))
            return std::make_unique<sConstant>(ToInt32(value));
        if (IsFloatText(value))
            return std::make_unique<sConstant>(static_cast<float>(std::strtod(value.c_str(), nullptr)));
        if (IsQuoted(value))
            return std::make_unique<sConstant>(value.substr(1, value.size() - 2));
        if (!value.empty() && value.front() == '(' && value.back() == ')')
            return std::make_unique<sConstant>(ToVector(value));

        // Unquoted text: reported, and stored as if its ends were quotes, so a
        // reader sees what went wrong in the value it gets back.
        ReportInvalidFormat();
        return std::make_unique<sConstant>(value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string());
    }

    const Config::sConstant* Config::Find(const std::string& key) const
    {
        auto found = mConstants.find(key);
        return found == mConstants.end() ? nullptr : found->second.get();
    }

    // Copies the bits without converting: a stored 1.0f comes back as 1065353216 (0x3F800000).
    // Callers that need a real integer use GetIntInRange.
    int32_t Config::GetInt(const std::string& key) const
    {
        const sConstant* constant = Find(key);
        if (constant == nullptr || (constant->type != sConstant::Integer && constant->type != sConstant::Float))
            return INT32_MIN;
        int32_t bits;
        std::memcpy(&bits, constant->value, sizeof bits);
        return bits;
    }

    // The reverse of GetInt: a stored integer 1 comes back as about 1.4e-45, not 1.0.
    float Config::GetFloat(const std::string& key) const
    {
        const sConstant* constant = Find(key);
        if (constant == nullptr || (constant->type != sConstant::Integer && constant->type != sConstant::Float))
            return FLT_MIN;
        float bits;
        std::memcpy(&bits, constant->value, sizeof bits);
        return bits;
    }

    std::string Config::GetString(const std::string& key) const
    {
        const sConstant* constant = Find(key);
        if (constant == nullptr || constant->type != sConstant::String)
            return "Undefined";
        return *static_cast<const std::string*>(constant->value);
    }

    // Quotes the value as the file spells it, so one that was clamped or cut on storing can still
    // be found there. Without a written value it says whether the key or the whole file is
    // missing.
    void Config::RefuseValue(const std::string& key, const std::string& allowed) const
    {
        auto written = mWrittenValues.find(key);
        std::string read;
        if (written != mWrittenValues.end())
            read = "read " + written->second;
        else
            read = mOpened ? "missing" : "missing: the file cannot be read";
        throw std::runtime_error("Build configuration \"" + mPath + "\": " + key + " must be " + allowed + " (" +
                                 read + ")" + Hint());
    }

    std::string Config::Hint() const { return mMisplacedBrace.empty() ? std::string() : "; " + mMisplacedBrace; }

    int32_t Config::GetIntInRange(const std::string& key, int32_t lowest, int32_t highest) const
    {
        const sConstant* constant = Find(key);
        // The null test must come first and the type test before the casts. RefuseValue does not
        // return, so the read after it has a valid integer; both limits are allowed values.
        if (constant == nullptr || constant->type != sConstant::Integer ||
            *static_cast<const int32_t*>(constant->value) < lowest ||
            *static_cast<const int32_t*>(constant->value) > highest)
            RefuseValue(key, "an integer from " + std::to_string(lowest) + " to " + std::to_string(highest));
        return *static_cast<const int32_t*>(constant->value);
    }

    float Config::GetFloatInRange(const std::string& key, float lowest, float highest) const
    {
        const sConstant* constant = Find(key);
        // Negated comparisons, so that nothing unordered slips through.
        if (constant == nullptr || constant->type != sConstant::Float ||
            !(*static_cast<const float*>(constant->value) >= lowest) ||
            !(*static_cast<const float*>(constant->value) <= highest))
        {
            char range[64];
            std::snprintf(range, sizeof range, "from %.1f to %.1f", lowest, highest);
            RefuseValue(key, std::string("a number written with a point ") + range);
        }
        return *static_cast<const float*>(constant->value);
    }
}
