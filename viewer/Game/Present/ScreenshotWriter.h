#pragma once

// F12's screenshots are encoded and written off the frame loop: a PNG of a
// 1920 x 1080 window takes a tenth of a second or more, which held the frame
// (and dropped that much play) on every press. Each image is written under a
// temporary name and renamed when whole, so a reader never sees half a file.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SFML/Graphics/Image.hpp>

namespace Game
{
    class ScreenshotWriter
    {
    public:
        ScreenshotWriter() = default;
        ScreenshotWriter(const ScreenshotWriter&) = delete;
        ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;
        // Waits for the writes under way.
        ~ScreenshotWriter() { Finish(); }

        // Starts writing `image` to `path`; the console names it when it is
        // there, or says why not.
        void Save(sf::Image image, const std::string& path);
        // Waits until every started write has ended.
        void Finish();

    private:
        std::vector<std::thread> writers;
        std::mutex console; // one line at a time from the writers
    };
}
