#pragma once

// Build configuration of the hierarchy builders: a small text file of typed
// values under dotted keys. A builder creates a Config for its file, reads the
// keys it needs and drops it before building; an edited file takes effect at
// the next build, except for a two-level aggregate, which reads each of its
// files once and keeps what it read.
//
// Format, one decision per trimmed line, first rule that matches:
//   empty line                  ignored
//   "//..."                     comment (only at the start of a line)
//   "key = value"               value under the enclosing section names + key
//   contains "{"                ignored
//   contains "}"                closes the innermost section
//   anything else               opens a section named by the whole line
// Values are integers (digits only), floats (digits with one "." and/or a
// trailing "f"), quoted strings, or vectors "(x, y, z, w)". Malformed input
// prints "Error: Invalid file format for config" and loading goes on.

#include "Lumivex/Math/Float4.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LumivexCore
{
    class Config
    {
    public:
        // One typed value; deleting it deletes the value according to its type.
        struct sConstant
        {
            enum Type : int32_t
            {
                Integer = 0,
                Float = 1,
                String = 2,
                Vector = 3
            };

            int32_t type;
            void* value;

            sConstant(int32_t intValue);
            sConstant(float floatValue);
            sConstant(const std::string& stringValue);
            sConstant(const float4& vectorValue);
            ~sConstant();
            sConstant(const sConstant&) = delete;
            sConstant& operator=(const sConstant&) = delete;
        };

        // Reads the file at path (relative to the working directory); when there
        // is none, the file of the same name in the installed share/Lumivex/
        // beside the library, else the shipped file of that name built into
        // the library (named on the console the first time). Found nowhere,
        // the object stays empty. A UTF-8 byte order mark at the start is
        // skipped. Throws std::runtime_error, reading nothing, for a file
        // larger than kLargestFile.
        explicit Config(const std::string& path);

        // The stored 32 bits as an int32 (a float value is returned as its bit
        // pattern); missing or non-numeric keys yield INT32_MIN.
        int32_t GetInt(const std::string& key) const;
        // The stored 32 bits as a float (an integer value is returned as its bit
        // pattern); missing or non-numeric keys yield FLT_MIN.
        float GetFloat(const std::string& key) const;
        // A copy of a string value; missing or non-string keys yield "Undefined".
        std::string GetString(const std::string& key) const;

        // Checked reads for the builders, which cannot build anything sensible
        // from a bit pattern or a runaway value: the key must hold an integer
        // (a float) from lowest to highest. Anything else (a missing key, a
        // file that cannot be read, another type, a value out of range) throws
        // std::runtime_error naming the file, the key, the allowed range and
        // the value as written.
        int32_t GetIntInRange(const std::string& key, int32_t lowest, int32_t highest) const;
        float GetFloatInRange(const std::string& key, float lowest, float highest) const;

        // Files larger than this are refused unread (the shipped ones are
        // about a kilobyte).
        static constexpr uintmax_t kLargestFile = 1 << 20;

        // "" or, for refusals of keys a reader misses, "; line N ... opens no
        // section: ..." naming the first line that wrote a section's name and
        // its "{" on one line (the name is then ignored, so keys below it
        // lack its prefix).
        std::string Hint() const;

    private:
        void ReadLine(const std::string& rawLine, int number);
        void ReadKeyLine(const std::string& line, size_t equals);
        static std::unique_ptr<sConstant> ParseValue(const std::string& value);
        const sConstant* Find(const std::string& key) const;
        [[noreturn]] void RefuseValue(const std::string& key, const std::string& allowed) const;

        std::map<std::string, std::unique_ptr<sConstant>> mConstants;
        std::vector<std::string> mSections;
        // For the checked reads' messages: where the values came from, and each
        // stored value as written (a refused value is often not what was stored).
        std::string mPath;
        bool mOpened = false;
        std::map<std::string, std::string> mWrittenValues;
        std::string mMisplacedBrace; // the first line like "BVH {", described
    };
}
