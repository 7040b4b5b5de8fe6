#pragma once

// Everyone who acts in the game: the player, the enemies in creation order
// and the pool of projectiles with its two lists.

#include <memory>
#include <optional>
#include <vector>

#include "Game/Actors/Enemy.h"
#include "Game/Actors/Player.h"
#include "Game/Actors/Projectile.h"

namespace Engine
{
    class Scene;
}

namespace Game
{
    struct Cast
    {
        Player player;
        std::vector<std::unique_ptr<Enemy>> enemies;
        std::vector<std::unique_ptr<Projectile>> projectiles; // owns the pool
        std::vector<Projectile*> freeList;   // a stack: taken from and returned to the back
        std::vector<Projectile*> activeList; // in throwing order
        std::optional<ProbeDirections> probes; // made with the first projectile
        float fireballSpeed = 1000.0f;         // units per second of every throw (the difficulty's)
    };
}
