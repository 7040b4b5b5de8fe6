#pragma once

// Command line of lumivex-render.

#include "Lumivex/Lumivex.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct Options
{
    std::string model;                  // any file Assimp reads; empty: the built-in demo scene
    int kind = Lumivex::Aggregate::MultiLevel; // Lumivex::Aggregate::Type
    std::string config;                 // empty: the kind's shipped file
    std::optional<std::array<float, 3>> eye, target;  // unset: framed from the model's bounds
    std::array<float, 3> up{0.0f, 1.0f, 0.0f};
    float fieldOfView = 60.0f;          // vertical, degrees
    int width = 640;
    int height = 480;
    int frames = 5;                     // traced frames for the timing (median)
    std::string output = "render.png";  // relative paths are taken from the working directory
    std::vector<Lumivex::Light> lights; // none: the shading without lights
    bool showHelp = false;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
Options ParseOptions(int argc, char** argv);

const char* Usage();

// The library's name of a kind, in lower case ("naive", "spatial", ...).
const char* KindName(int kind);
// The configuration file shipped for a kind ("" for naive).
const char* DefaultConfig(int kind);
