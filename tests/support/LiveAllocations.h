#pragma once

// Counts the blocks allocated through the global operator new (every form)
// and not yet deleted, in the test program that links LiveAllocations.cpp.
// A test compares the count before and after a piece of work to see that the
// work gave back everything it allocated.

namespace TestSupport
{
    long LiveAllocations();
}
