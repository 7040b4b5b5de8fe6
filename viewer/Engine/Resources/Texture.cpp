#include "Engine/Resources/Texture.h"

namespace Engine
{
    Texture::~Texture()
    {
        // Entry 0 is `pixels`, released by its own owner.
        if (levels)
            for (uint64_t i = 1; i < levelCount; ++i)
                delete[] levels[i];
    }
}
