#pragma once

// The triangles of a Wavefront OBJ file, read without a model library: `v`
// lines give positions, `f` lines polygons, split into a fan of triangles
// around their first corner. A corner may be written `p`, `p/t`, `p//n` or
// `p/t/n`; only the position index p is used (counting from 1, or back from
// the latest position when negative). Every other line (normals, texture
// coordinates, materials, groups, smoothing) is skipped: the path tracer
// shades with face normals and one grey.

#include "Vec3.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace PathTracer
{
    struct ObjModel
    {
        std::vector<Triangle> triangles;
        Vec3 boundsMin{1e30f, 1e30f, 1e30f}; // of the positions the faces use
        Vec3 boundsMax{-1e30f, -1e30f, -1e30f};
    };

    namespace Obj
    {
        // "name:line: what", the form of every message below.
        [[noreturn]] inline void Fail(const std::string& name, long line, const std::string& what)
        {
            throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what);
        }

        // The whitespace-separated words of a line after its keyword.
        inline std::vector<std::string> Words(const std::string& text)
        {
            std::vector<std::string> words;
            std::size_t at = 0;
            while ((at = text.find_first_not_of(" \t\r", at)) != std::string::npos)
            {
                const std::size_t end = text.find_first_of(" \t\r", at);
                words.push_back(text.substr(at, end - at));
                at = end;
            }
            return words;
        }

        inline float Number(const std::string& word, const std::string& name, long line)
        {
            char* end = nullptr;
            errno = 0;
            const float value = std::strtof(word.c_str(), &end);
            if (end == word.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
                Fail(name, line, "\"" + word + "\" is not a coordinate");
            return value;
        }

        // The position a corner word names, as an index into positions.
        inline std::size_t Corner(const std::string& word, std::size_t positions, const std::string& name, long line)
        {
            char* end = nullptr;
            errno = 0;
            const long index = std::strtol(word.c_str(), &end, 10);
            if (end == word.c_str() || (*end != '\0' && *end != '/') || errno == ERANGE || index == 0)
                Fail(name, line, "\"" + word + "\" is not a face corner (a position index from 1, or negative)");
            const long resolved = index > 0 ? index - 1 : long(positions) + index;
            if (resolved < 0 || resolved >= long(positions))
                Fail(name, line, "face corner " + word + " names no position: " + std::to_string(positions) +
                                     " are defined before it");
            return std::size_t(resolved);
        }
    }

    // Throws std::runtime_error naming `name` and the line for a malformed
    // position or face, and when the file holds no triangle.
    inline ObjModel ParseObj(std::istream& in, const std::string& name)
    {
        ObjModel model;
        std::vector<Vec3> positions;
        std::string text;
        for (long line = 1; std::getline(in, text); ++line)
        {
            std::vector<std::string> words = Obj::Words(text);
            if (words.empty() || (words[0] != "v" && words[0] != "f"))
                continue;
            const bool position = words[0] == "v";
            words.erase(words.begin());
            if (position)
            {
                if (words.size() < 3)
                    Obj::Fail(name, line, "a position needs three coordinates");
                positions.push_back({Obj::Number(words[0], name, line), Obj::Number(words[1], name, line),
                                     Obj::Number(words[2], name, line)});
                continue;
            }
            if (words.size() < 3)
                Obj::Fail(name, line, "a face needs at least three corners");
            std::vector<Vec3> corners;
            for (const std::string& word : words)
                corners.push_back(positions[Obj::Corner(word, positions.size(), name, line)]);
            for (std::size_t c = 1; c + 1 < corners.size(); ++c)
                model.triangles.push_back({corners[0], corners[c], corners[c + 1]});
            for (const Vec3& p : corners)
            {
                model.boundsMin = {std::min(model.boundsMin.x, p.x), std::min(model.boundsMin.y, p.y),
                                   std::min(model.boundsMin.z, p.z)};
                model.boundsMax = {std::max(model.boundsMax.x, p.x), std::max(model.boundsMax.y, p.y),
                                   std::max(model.boundsMax.z, p.z)};
            }
        }
        if (model.triangles.empty())
            throw std::runtime_error(name + ": no faces, nothing to render");
        return model;
    }

    // Throws std::runtime_error when the file cannot be opened, and as ParseObj.
    inline ObjModel LoadObj(const std::string& path)
    {
        std::ifstream file(path);
        if (!file)
            throw std::runtime_error("cannot open \"" + path + "\"");
        return ParseObj(file, path);
    }
}
