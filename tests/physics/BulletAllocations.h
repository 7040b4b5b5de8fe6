#pragma once

// Bullet allocates its objects (worlds, bodies, shapes, ghosts, controllers
// and their arrays) through its aligned allocator. This program routes that
// allocator through a counter from start-up, so a test can see that tearing
// physics down gave every block back.

namespace PhysicsTest
{
    long LiveBulletBlocks();
}
