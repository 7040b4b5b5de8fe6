#pragma once

// How many threads of the processor this process may run on: the CPUs its
// affinity mask allows where the system tells (a container or taskset often
// allows fewer than the machine has), else what the standard library reports;
// at least 1. The host builds size their helper threads by it.

namespace LumivexCore
{
    unsigned ProcessorThreads();
}
