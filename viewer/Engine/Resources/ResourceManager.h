#pragma once

// Named, reference-counted store of one kind of resource (meshes, textures or
// models). Entries own their resources; ids count up from 0 per manager and
// are never reused, so a texture's entry id can double as its tracer texture id.
//
// Counting contract: Add, GetOrCreate, Get and FindByResource each take one
// reference to the entry they return or hit; Release gives one back and
// destroys entry and resource when the count reaches 0.
//
// Shutdown order: components and models give their references back to the
// managers when they die, so destroy the scene first, then the model manager,
// then the mesh and texture managers.

#include <map>
#include <memory>
#include <string>

namespace Engine
{
    template <class T>
    struct ResourceEntry
    {
        int id = 0;
        int refCount = 0;
        std::string name;
        std::unique_ptr<T> resource;
    };

    template <class T>
    class ResourceManager
    {
    public:
        using Entry = ResourceEntry<T>;

        ResourceManager() = default;
        ResourceManager(const ResourceManager&) = delete;
        ResourceManager& operator=(const ResourceManager&) = delete;

        // Destroys every remaining entry with its resource, in name order.
        ~ResourceManager() = default;

        // Registers `resource` under `name` and takes ownership of it. When the
        // name is already taken, the stored resource gets one more reference
        // and is returned instead; `resource` is then not stored and stays the
        // caller's to delete.
        T* Add(const std::string& name, T* resource)
        {
            if (Entry* entry = Find(name))
            {
                ++entry->refCount;
                return entry->resource.get();
            }
            return Insert(name, std::unique_ptr<T>(resource))->resource.get();
        }

        // Like Add, but a missing name gets a new default-constructed resource.
        T* GetOrCreate(const std::string& name)
        {
            if (Entry* entry = Find(name))
            {
                ++entry->refCount;
                return entry->resource.get();
            }
            return Insert(name, std::make_unique<T>())->resource.get();
        }

        // The entry registered under `name` (one more reference), or null.
        Entry* Get(const std::string& name)
        {
            Entry* entry = Find(name);
            if (entry)
                ++entry->refCount;
            return entry;
        }

        // The first entry in name order that holds `resource` (one more
        // reference), or null.
        Entry* FindByResource(const T* resource)
        {
            for (auto& [name, entry] : byName)
                if (entry->resource.get() == resource)
                {
                    ++entry->refCount;
                    return entry.get();
                }
            return nullptr;
        }

        // One reference less for every entry holding `resource`; entries that
        // drop to 0 or below are destroyed together with the resource.
        void Release(const T* resource)
        {
            for (auto it = byName.begin(); it != byName.end();)
            {
                Entry* entry = it->second.get();
                if (entry->resource.get() != resource || --entry->refCount > 0)
                {
                    ++it;
                    continue;
                }
                byId.erase(entry->id);
                byEntry.erase(entry);
                it = byName.erase(it); // destroys entry and resource
            }
        }

        // Read-only lookups that take no reference (tests, diagnostics).
        Entry* Find(const std::string& name) const
        {
            auto it = byName.find(name);
            return it == byName.end() ? nullptr : it->second.get();
        }
        Entry* FindById(int id) const
        {
            auto it = byId.find(id);
            return it == byId.end() ? nullptr : it->second;
        }
        size_t Count() const { return byName.size(); }

        int nextId = 0;
        std::map<std::string, std::unique_ptr<Entry>> byName; // owns the entries
        std::map<int, Entry*> byId;
        std::map<Entry*, int> byEntry;

    private:
        Entry* Insert(const std::string& name, std::unique_ptr<T> resource)
        {
            auto entry = std::make_unique<Entry>();
            entry->id = nextId++;
            entry->refCount = 1;
            entry->name = name;
            entry->resource = std::move(resource);
            Entry* raw = entry.get();
            byId[raw->id] = raw;
            byEntry[raw] = raw->id;
            byName[name] = std::move(entry);
            return raw;
        }
    };
}
