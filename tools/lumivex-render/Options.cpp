#include "Options.h"

#include <stdexcept>

const char* Usage()
{
    return "Usage: lumivex-render [--output PATH] [--help]\n"
           "\n"
           "Renders a small triangle scene with the Naive aggregate at 640 x 480 on the\n"
           "OpenCL CPU device and writes it as a PNG. Run it from a run-time directory\n"
           "(one that holds Lumivex/*.cl, such as the build directory).\n"
           "\n"
           "  --output PATH  where to write the image (default: render.png)\n"
           "  --help         show this text\n";
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h")
            options.showHelp = true;
        else if (argument == "--output" || argument == "-o")
        {
            if (i + 1 >= argc || std::string(argv[i + 1]).empty())
                throw std::invalid_argument(argument + " needs a file path");
            options.output = argv[++i];
        }
        else
            throw std::invalid_argument("unknown argument '" + argument + "'");
    }
    return options;
}
