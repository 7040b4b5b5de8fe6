/*
 * Joins each kind's row of names with the functions that build it, check an aggregate against it
 * and set its kernel arguments. The function templates are instantiated once per class and stored
 * as plain pointers in kOperations, which AggregateKinds merges with the names by position.
 * Callers look a row up by type value, and RequireAggregateKind also runs the row's accepts check,
 * which has to pass before setStructureArguments may be called.
 */
#include "Lumivex/Aggregates/AggregateKinds.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/Bounding.h"
#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Aggregates/Spatial.h"

#include <iterator>

namespace LumivexCore
{
    namespace
    {
        // Returns a raw pointer from new, so the caller takes ownership.
        template <class Kind>
        Aggregate* Build(Context* context, Scene* scene, const std::string& configPath)
        {
            return new Kind(context, scene, configPath);
        }

        // The base aggregate (no hierarchy) ignores the configuration.
        Aggregate* BuildNaive(Context* context, Scene* scene, const std::string& /*configPath*/)
        {
            return new Aggregate(context, scene);
        }

        // Every aggregate holds the triangle records, so any can be traced as Naive.
        bool AcceptsAny(const Aggregate& /*aggregate*/) { return true; }

        // The pointer form of dynamic_cast yields null on a mismatch instead of throwing. A class
        // derived from Kind is accepted too.
        template <class Kind>
        bool Accepts(const Aggregate& aggregate)
        {
            return dynamic_cast<const Kind*>(&aggregate) != nullptr;
        }

        // The cast is unchecked, so the aggregate must already have passed the row's accepts. As
        // the method is not virtual, Kind alone picks the version: with Kind as Aggregate, a
        // Bounding object gets the base one, which sets nothing and returns first unchanged.
        template <class Kind>
        cl_uint SetStructureArguments(const Aggregate& aggregate, cl::Kernel& kernel, cl_uint first)
        {
            return static_cast<const Kind&>(aggregate).SetStructureArguments(kernel, first);
        }

        // What each kind does, in the order of its row of names.
        struct KindOperations
        {
            Lumivex::Aggregate::Type type;
            // Taking the pointer types from AggregateKind keeps both structs in step when a
            // signature changes.
            decltype(AggregateKind::build) build;
            decltype(AggregateKind::accepts) accepts;
            decltype(AggregateKind::setStructureArguments) setStructureArguments;
        };

        constexpr KindOperations kOperations[] = {
            {Lumivex::Aggregate::Naive, BuildNaive, AcceptsAny, SetStructureArguments<Aggregate>},
            {Lumivex::Aggregate::Spatial, Build<Spatial>, Accepts<Spatial>, SetStructureArguments<Spatial>},
            {Lumivex::Aggregate::Bounding, Build<Bounding>, Accepts<Bounding>, SetStructureArguments<Bounding>},
            {Lumivex::Aggregate::MultiLevel, Build<MultiLevel>, Accepts<MultiLevel>,
             SetStructureArguments<MultiLevel>},
        };

        constexpr bool OperationsFollowTheNames()
        {
            // Compared first, so the loop below cannot index past the shorter table.
            if (std::size(kOperations) != std::size(kAggregateKindNames))
                return false;
            for (size_t k = 0; k < std::size(kOperations); ++k)
                if (kOperations[k].type != kAggregateKindNames[k].type)
                    return false;
            return true;
        }
        static_assert(OperationsFollowTheNames(), "every kind has one row of operations, in the order of its names");
    }

    const std::vector<AggregateKind>& AggregateKinds()
    {
        // Built once, on the first call, and not changed afterwards, so references and pointers to
        // its rows stay valid until the program's static objects are destroyed.
        static const std::vector<AggregateKind> kinds = [] {
            std::vector<AggregateKind> rows;
            for (size_t k = 0; k < std::size(kOperations); ++k)
                rows.push_back({kAggregateKindNames[k], kOperations[k].build, kOperations[k].accepts,
                                kOperations[k].setStructureArguments});
            return rows;
        }();
        return kinds;
    }

    const AggregateKind* FindAggregateKind(int type)
    {
        // Searches by value rather than indexing with type, so a negative or too large number
        // gives null instead of a read outside the table.
        for (const AggregateKind& kind : AggregateKinds())
            if (kind.type == type)
                return &kind;
        return nullptr;
    }

    // A Bounding aggregate passes as Naive, but a Naive one asked for as Bounding throws.
    const AggregateKind& RequireAggregateKind(int type, const Aggregate& aggregate, const char* call)
    {
        const AggregateKind* kind = FindAggregateKind(type);
        if (kind == nullptr)
            throw std::logic_error(std::string(call) + ": no aggregate kind has the type " + std::to_string(type));
        if (!kind->accepts(aggregate))
            throw std::logic_error(std::string(call) + ": the aggregate is not a " + kind->name +
                                   " aggregate and cannot be traced as one");
        return *kind;
    }
}
