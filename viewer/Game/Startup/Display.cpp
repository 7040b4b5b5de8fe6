/*
 * Opens the X display named by the environment and holds the connection until the object is
 * destroyed. A failed Open leaves the pointer null, which the destructor skips.
 */
#include "Game/Startup/Display.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace Game
{
    XDisplayConnection::~XDisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool XDisplayConnection::Open(std::string& problem)
    {
        const char* name = std::getenv("DISPLAY");
        // An empty DISPLAY counts as unset, so both get the same message.
        if (name == nullptr || *name == '\0')
        {
            problem = "no X display (DISPLAY is not set); run the game on a desktop or under xvfb-run";
            return false;
        }
        display = XOpenDisplay(name);
        if (display == nullptr)
        {
            problem = "no X display at \"" + std::string(name) + "\" (it cannot be opened); run the game on a "
                      "desktop or under xvfb-run";
            return false;
        }
        return true;
    }
}
