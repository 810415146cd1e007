#pragma once

#include "data/DataGroup.h"

namespace model
{
/** The open map's entry in the map library: whether its analysed library data is in memory. */
class LibraryElement : public data::DataGroup
{
public:
    static constexpr const char* typeName = "LibraryElement";

    LibraryElement();
    ~LibraryElement() override;

    juce::String getDescription() const override;

    /** Saves the analysed library data when it was changed, then frees it. Nothing is held
        until the map library loads analyses. */
    void unloadLibraryData();

    bool hasUnsavedLibraryData() const noexcept { return libraryDataChanged; }

    data::DataValue isLoaded;

private:
    bool libraryDataChanged = false;
};
} // namespace model
