#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace data
{
class DataIDRegistry;
class DataGroupFactory;

/** Base of every value and group of the live model tree: a small id handed out by
    the instance's registry, so that undo steps can refer to objects that may be gone. */
class DataIDBase
{
public:
    DataIDBase() = default;
    virtual ~DataIDBase();

    DataIDBase (const DataIDBase&) = delete;
    DataIDBase& operator= (const DataIDBase&) = delete;

    /** Takes an id from the registry; an object that already has one keeps it. */
    void registerID (DataIDRegistry& registry);

    std::uint64_t getID() const noexcept { return id; }

    /** Counts how often the id's slot has been handed out, so that a holder of an old
        id can tell a reused slot from the object it meant. */
    std::uint64_t getGeneration() const noexcept { return generation; }

    DataIDRegistry* getRegistry() const noexcept { return registry; }

private:
    friend class DataIDRegistry;

    std::uint64_t id = 0;
    DataIDRegistry* registry = nullptr;
    std::uint64_t generation = 0;
};

/** One per plug-in instance: hands out ids and maps them back to objects, and owns the
    factory that rebuilds the instance's group trees from stored data. Message thread only. */
class DataIDRegistry
{
public:
    static constexpr std::uint64_t firstId = 11;
    static constexpr std::size_t reservedEntries = 10000;

    DataIDRegistry();
    ~DataIDRegistry();

    DataIDRegistry (const DataIDRegistry&) = delete;
    DataIDRegistry& operator= (const DataIDRegistry&) = delete;

    /** The object holding the id, or null when the id is unknown or free. */
    DataIDBase* lookup (std::uint64_t id) const noexcept;

    /** As lookup, but also null when the slot was handed out again since the generation given. */
    DataIDBase* lookup (std::uint64_t id, std::uint64_t generation) const noexcept;

    /** Typed lookup: anything of another class counts as gone. */
    template <typename T>
    T* find (std::uint64_t id) const noexcept { return dynamic_cast<T*> (lookup (id)); }

    template <typename T>
    T* find (std::uint64_t id, std::uint64_t generation) const noexcept
    {
        return dynamic_cast<T*> (lookup (id, generation));
    }

    std::uint64_t getNextId() const noexcept { return nextId; }
    std::size_t getTableSize() const noexcept { return table.size(); }
    const std::vector<std::uint64_t>& getFreeIds() const noexcept { return freeIds; }

    DataGroupFactory& getFactory() noexcept { return *factory; }

private:
    friend class DataIDBase;

    void assign (DataIDBase& object);
    void release (DataIDBase& object);

    std::uint64_t nextId = firstId;
    std::vector<DataIDBase*> table;
    std::vector<std::uint64_t> freeIds;
    std::uint64_t generationCounter = 0;
    std::unique_ptr<DataGroupFactory> factory;
};
} // namespace data
