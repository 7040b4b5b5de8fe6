#pragma once

// The names of every aggregate kind, one row per value of
// Lumivex::Aggregate::Type in the order of the values: the kind's own, its
// trace and query kernels' in "Lumivex/Renderer.cl", and the build
// configuration file shipped for it. The first columns of the table of kinds
// (AggregateKinds.h), kept in a header of their own with nothing to link, so
// that programs on the public interface alone (lumivex-render, the tests of
// the shared library) name the kinds from the library's own table.

#include "Lumivex/Lumivex.h"

namespace LumivexCore
{
    struct AggregateKindNames
    {
        Lumivex::Aggregate::Type type;
        const char* name;          // "Naive", "Spatial", ...
        const char* traceKernel;   // "Trace<Kind>"
        const char* queryKernel;   // "Query<Kind>"
        const char* shippedConfig; // the configuration file shipped for it; "" for a kind that reads none
    };

    inline constexpr AggregateKindNames kAggregateKindNames[] = {
        {Lumivex::Aggregate::Naive, "Naive", "TraceNaive", "QueryNaive", ""},
        {Lumivex::Aggregate::Spatial, "Spatial", "TraceSpatial", "QuerySpatial", "Spatial.conf"},
        {Lumivex::Aggregate::Bounding, "Bounding", "TraceBVH", "QueryBVH", "Bounding.conf"},
        {Lumivex::Aggregate::MultiLevel, "MultiLevel", "TraceMultiLevel", "QueryMultiLevel", "MultiBVH.conf"},
    };
}
