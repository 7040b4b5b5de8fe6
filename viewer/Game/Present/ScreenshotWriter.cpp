/*
 * Gives each image its own thread, which encodes it next to the target and renames it into place
 * while the caller goes on. The threads use this object's mutex and stay in its list until Finish
 * joins them, which the destructor also does.
 */
#include "Game/Present/ScreenshotWriter.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace Game
{
    void ScreenshotWriter::Save(sf::Image image, const std::string& path)
    {
        writers.emplace_back([this, image = std::move(image), path] {
            // The encoder picks the format by the extension: the temporary name keeps it.
            const std::filesystem::path target(path);
            const std::filesystem::path partial =
                target.parent_path() / (".partial-" + target.filename().string());
            std::error_code status;
            // The rename runs only after a successful save; the comma expression then yields
            // whether its error code stayed clear.
            const bool saved = image.saveToFile(partial.string()) &&
                               (std::filesystem::rename(partial, target, status), !status);
            // Locked after the encoding, so images are encoded side by side and only the reports
            // queue up.
            std::lock_guard<std::mutex> lock(console);
            if (saved)
                std::cout << "Screenshot saved to " << path << std::endl;
            else
            {
                std::filesystem::remove(partial, status);
                std::cerr << "viewer: cannot save the screenshot \"" << path << "\"" << std::endl;
            }
        });
    }

    void ScreenshotWriter::Finish()
    {
        for (std::thread& writer : writers)
            writer.join();
        writers.clear();
    }
}
