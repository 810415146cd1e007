#include "LibraryElement.h"

namespace model
{
namespace
{
constexpr int notUndoable = 1;
}

LibraryElement::LibraryElement()
    : DataGroup (typeName, firstSchemaVersion),
      isLoaded ("is_loaded", false, notUndoable)
{
    addDataValue (&isLoaded, false);
}

LibraryElement::~LibraryElement() = default;

juce::String LibraryElement::getDescription() const
{
    return "An entry of the map library.\n\nCHILDREN: none";
}

void LibraryElement::unloadLibraryData()
{
    libraryDataChanged = false;
}
} // namespace model
