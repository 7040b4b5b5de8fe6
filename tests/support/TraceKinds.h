#pragma once

// Every aggregate kind as the trace tests build it: its name, its type value
// and the configuration file shipped for it ("" for Naive, which reads none),
// read from the library's own table of kinds, so that a new kind is traced by
// every test that goes through these. Header only, like that part of the
// table: the tests of the shared library use it too.

#include "Lumivex/Aggregates/AggregateKindNames.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace TestSupport
{
    struct TraceKind
    {
        const char* name;
        Lumivex::Aggregate::Type type;
        const char* config;
    };

    // Every kind, Naive first, in the order of the type values.
    inline std::vector<TraceKind> TraceKinds()
    {
        std::vector<TraceKind> kinds;
        for (const LumivexCore::AggregateKindNames& kind : LumivexCore::kAggregateKindNames)
            kinds.push_back({kind.name, kind.type, kind.shippedConfig});
        return kinds;
    }

    // The kinds with a hierarchy, traced against Naive's answers.
    inline std::vector<TraceKind> HierarchyKinds()
    {
        std::vector<TraceKind> kinds;
        for (const TraceKind& kind : TraceKinds())
            if (kind.type != Lumivex::Aggregate::Naive)
                kinds.push_back(kind);
        return kinds;
    }

    inline TraceKind TraceKindOf(Lumivex::Aggregate::Type type)
    {
        for (const TraceKind& kind : TraceKinds())
            if (kind.type == type)
                return kind;
        throw std::invalid_argument("no aggregate kind has the type " + std::to_string(int(type)));
    }
}
