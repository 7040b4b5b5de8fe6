#pragma once

#include <string>

struct _XDisplay; // Xlib's Display

namespace Game
{
    // A connection to the X display named by DISPLAY, opened before anything
    // starts: without a display SFML prints its own complaint and aborts the
    // process. Kept open while the game runs, since a virtual server (Xvfb)
    // resets when its last client leaves and refuses the game's window during
    // the reset.
    class XDisplayConnection
    {
    public:
        XDisplayConnection() = default;
        ~XDisplayConnection();
        XDisplayConnection(const XDisplayConnection&) = delete;
        XDisplayConnection& operator=(const XDisplayConnection&) = delete;

        // False with `problem` saying why, in one line ("no X display ...").
        bool Open(std::string& problem);

    private:
        _XDisplay* display = nullptr;
    };
}
