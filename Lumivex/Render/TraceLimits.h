#pragma once

// The trace limits moved to Lumivex/Trace/TraceLimits.h, below the builders
// and the dispatch that both respect them. This name stays only until the
// kernel constants test includes the new one; then it goes.

#include "Lumivex/Trace/TraceLimits.h"
