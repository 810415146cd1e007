#pragma once

#include "data/DataGroup.h"

#include <memory>

namespace analysis
{
class LibraryData;
}

namespace model
{
/** The open map's entry in the map library: its name, uuid and colours, and its analysed
    library data while that is in memory. */
class LibraryElement : public data::DataGroup
{
public:
    static constexpr const char* typeName = "LibraryElement";

    LibraryElement();
    ~LibraryElement() override;

    juce::String getDescription() const override;

    bool hasLibraryData() const noexcept { return libraryData != nullptr; }

    /** Read access; null while nothing is loaded. */
    const analysis::LibraryData* getLibraryData() const noexcept { return libraryData.get(); }

    /** Write access: marks loaded data as changed, so that unloading saves it. */
    analysis::LibraryData* getLibraryDataForEditing() noexcept;

    /** Takes over analysed data (replacing any held before) as unchanged. */
    void setLibraryData (std::unique_ptr<analysis::LibraryData> data);

    /** Saves the analysed library data to its map file when it was changed, then frees it. */
    void unloadLibraryData();

    bool hasUnsavedLibraryData() const noexcept { return libraryDataChanged; }

    data::DataValue colour1;
    data::DataValue colour2;
    data::DataValue colour3;
    data::DataValue name;
    data::DataValue uuid;
    data::DataValue isLoaded;

private:
    std::unique_ptr<analysis::LibraryData> libraryData;
    bool libraryDataChanged = false;
};
} // namespace model
