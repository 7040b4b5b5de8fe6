#pragma once

// Command line of lumivex-render.

#include <string>

struct Options
{
    std::string output = "render.png"; // relative paths are taken from the working directory
    bool showHelp = false;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
Options ParseOptions(int argc, char** argv);

const char* Usage();
