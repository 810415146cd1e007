/*
 * Gives objects numeric ids and maps them back through a table indexed by id. registerID leads to
 * assign, which fills a slot and links the object to its registry; the object's destructor leads
 * to release, which empties the slot again. Id 0 stands for no id. Each assignment takes a new
 * generation, so a reused id can be told from its former holder.
 */
#include "DataID.h"

#include "DataGroupFactory.h"

namespace data
{
DataIDBase::~DataIDBase()
{
    if (registry != nullptr)
        registry->release (*this);
}

void DataIDBase::registerID (DataIDRegistry& newRegistry)
{
    if (id != 0)
        return;

    newRegistry.assign (*this);
}

DataIDRegistry::DataIDRegistry()
    : factory (std::make_unique<DataGroupFactory>())
{
    table.reserve (reservedEntries);
}

DataIDRegistry::~DataIDRegistry()
{
    // Objects may outlive the registry (a group destroyed after its owner's registry): they
    // are cut loose here, so that their destructors never reach back into freed memory.
    for (auto* object : table)
    {
        if (object != nullptr)
        {
            object->registry = nullptr;
            object->id = 0;
        }
    }
}

DataIDBase* DataIDRegistry::lookup (std::uint64_t id) const noexcept
{
    return id < table.size() ? table[id] : nullptr;
}

DataIDBase* DataIDRegistry::lookup (std::uint64_t id, std::uint64_t generation) const noexcept
{
    auto* object = lookup (id);
    return object != nullptr && object->generation == generation ? object : nullptr;
}

void DataIDRegistry::assign (DataIDBase& object)
{
    std::uint64_t id = 0;

    if (! freeIds.empty())
    {
        id = freeIds.back();
        freeIds.pop_back();
    }
    else
    {
        id = nextId++;
        if (table.size() <= id)
            table.resize (id + 1, nullptr);
    }

    table[id] = &object;
    object.id = id;
    object.registry = this;
    object.generation = ++generationCounter;
}

void DataIDRegistry::release (DataIDBase& object)
{
    if (object.id < table.size() && table[object.id] == &object)
    {
        // Giving back the highest id lowers nextId, any other goes on the free list: with nextId
        // at 14, releasing 13 makes it 13, while releasing 11 keeps 11 for the next assign.
        if (object.id == nextId - 1)
            --nextId;
        else
            freeIds.push_back (object.id);

        table[object.id] = nullptr;
        object.id = 0;
    }

    object.registry = nullptr;
}
} // namespace data
