#pragma once

// Tags under which the loaders write to the log.

namespace Loaders
{
    constexpr const char* kModelLogTag = "LoaderAssimp";   // model import
    constexpr const char* kTextureLogTag = "LoaderDevIL";  // texture import
    // The one message about a loader built without its resource managers keeps
    // the tag that existing logs and log readers know.
    constexpr const char* kManagersLogTag = "LoaderAssimg";
}
