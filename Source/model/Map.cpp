/*
 * Owns the open map's library element and its settings. Replacing the element goes through
 * closeLibrary, so the old one's changed data is saved before the new one moves in.
 */
#include "Map.h"

#include "model/LibraryElement.h"

namespace model
{
namespace
{
constexpr int notUndoable = 1;
}

Map::Map()
    : DataGroup (typeName, firstSchemaVersion),
      library ("library", juce::String(), notUndoable),
      triggerOnHover ("trigger_on_hover", false, notUndoable),
      mapMode ("map_mode", 0, notUndoable),
      mapFiltersShowHide ("map_filters_show_hide", false, notUndoable)
{
    for (auto* value : { &library, &triggerOnHover, &mapMode, &mapFiltersShowHide })
        addDataValue (value, true);
}

Map::~Map() = default;

juce::String Map::getDescription() const
{
    return "The open map.\n\nCHILDREN: NONE";
}

void Map::setLibraryElement (std::unique_ptr<LibraryElement> newElement)
{
    if (newElement == nullptr)
        return;

    closeLibrary();
    element = std::move (newElement);
}

void Map::closeLibrary()
{
    if (element != nullptr && element->hasLibraryData())
    {
        // Unloading comes before the flag, so whoever reacts to the flag finds the data already
        // gone.
        element->unloadLibraryData();
        element->isLoaded.setValue (false, getSenderToken());
    }

    // An element without loaded data is simply dropped.
    element.reset();
}
} // namespace model
