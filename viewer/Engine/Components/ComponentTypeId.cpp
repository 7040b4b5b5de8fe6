/*
 * Hands out distinct ids, even to threads calling at once.
 */
#include "Engine/Components/ComponentTypeId.h"

#include <atomic>

namespace Engine
{
    int NextComponentTypeId()
    {
        static std::atomic<int> counter{0};
        return counter++;
    }
}
