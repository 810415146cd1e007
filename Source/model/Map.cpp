#include "Map.h"

#include "model/LibraryElement.h"

namespace model
{
Map::Map()
    : DataGroup (typeName, firstSchemaVersion),
      library ("library", juce::String())
{
    addDataValue (&library, true);
}

Map::~Map() = default;

juce::String Map::getDescription() const
{
    return "The open map.\n\nCHILDREN: LibraryElement";
}

LibraryElement* Map::getLibraryElement() const
{
    return getChildOfType<LibraryElement>();
}
} // namespace model
