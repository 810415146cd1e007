/*
 * Holds one map's descriptive values and owns its analysed data. A changed flag travels with that
 * data: editing access sets it, taking over new data clears it, and unloading reads it to decide
 * whether to save.
 */
#include "LibraryElement.h"

#include "analysis/LibraryData.h"

namespace model
{
namespace
{
constexpr int notUndoable = 1;
}

// Colours are kept as hex text, alpha first: 0xFFFFA500 becomes "ffffa500", an opaque orange.
LibraryElement::LibraryElement()
    : DataGroup (typeName, firstSchemaVersion),
      colour1 ("colour_1", juce::String::toHexString (static_cast<int> (0xFFFFA500u)), notUndoable),
      colour2 ("colour_2", juce::String::toHexString (static_cast<int> (0xFFFF00FFu)), notUndoable),
      colour3 ("colour_3", juce::String::toHexString (static_cast<int> (0xFF008080u)), notUndoable),
      name ("name", juce::String(), notUndoable),
      uuid ("uuid", juce::String(), notUndoable),
      isLoaded ("is_loaded", false, notUndoable)
{
    for (auto* value : { &colour1, &colour2, &colour3, &name, &uuid })
        addDataValue (value, true);

    addDataValue (&isLoaded, false);
}

LibraryElement::~LibraryElement()
{
    unloadLibraryData();
}

juce::String LibraryElement::getDescription() const
{
    return "An entry of the map library.\n\nCHILDREN: none";
}

analysis::LibraryData* LibraryElement::getLibraryDataForEditing() noexcept
{
    // Asking for access counts as a change, even if nothing is then modified. Use getLibraryData
    // for reading.
    if (libraryData != nullptr)
        libraryDataChanged = true;

    return libraryData.get();
}

void LibraryElement::setLibraryData (std::unique_ptr<analysis::LibraryData> data)
{
    libraryData = std::move (data);
    libraryDataChanged = false;
}

void LibraryElement::unloadLibraryData()
{
    // A map file that has since been deleted is not created again.
    if (libraryData != nullptr && libraryDataChanged && libraryData->getMapFile().existsAsFile())
        analysis::LibraryData::saveToMapFile (libraryData->getMapFile(), *libraryData, true);

    libraryData.reset();
    libraryDataChanged = false;
}
} // namespace model
