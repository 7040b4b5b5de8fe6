#include "Game/Loop/AimReport.h"

namespace Game
{
    std::string AimLine(const Cast& cast, const Engine::PhysicsWorld& physics, const Engine::Vector4& eye,
                        const Engine::Vector4& forward)
    {
        const ShotAim aim = AimShot(cast, physics, eye, forward);
        std::string line = "Aim:";
        for (const Enemy* enemy : aim.inReach)
            line += " " + enemy->entity->name;
        if (aim.inReach.empty())
            line += " no demon";
        // As the fire step reckons: the cooldown first counts one step down.
        line += cast.player.cooldown - StepSeconds <= 0.0f ? ", gun ready" : ", gun cooling";
        return line;
    }
}
