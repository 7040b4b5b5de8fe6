#pragma once

// How components hold counted references to manager entries: every entry a
// component keeps has been counted once for it and is released once by it.

#include <string>

#include "Engine/Resources/ResourceManager.h"

namespace Engine
{
    // The entry holding `resource` (counted), or null for a null or unregistered resource.
    template <class T>
    ResourceEntry<T>* AcquireEntry(ResourceManager<T>* manager, const T* resource)
    {
        return manager && resource ? manager->FindByResource(resource) : nullptr;
    }

    // One more reference to an entry the caller already holds.
    template <class T>
    ResourceEntry<T>* ShareEntry(ResourceEntry<T>* entry)
    {
        if (entry)
            ++entry->refCount;
        return entry;
    }

    template <class T>
    void ReleaseEntry(ResourceManager<T>* manager, ResourceEntry<T>* entry)
    {
        if (manager && entry)
            manager->Release(entry->resource.get());
    }

    // The entry registered under `name` (counted) in place of `old`, which is released.
    template <class T>
    ResourceEntry<T>* ReplaceEntryByName(ResourceManager<T>* manager, ResourceEntry<T>* old, const std::string& name)
    {
        ResourceEntry<T>* fresh = manager ? manager->Get(name) : nullptr;
        ReleaseEntry(manager, old);
        return fresh;
    }

    template <class T>
    std::string EntryName(const ResourceEntry<T>* entry)
    {
        return entry ? entry->name : std::string();
    }
}
