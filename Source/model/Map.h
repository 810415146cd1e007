#pragma once

#include "data/DataGroup.h"

#include <memory>

namespace model
{
class LibraryElement;

/** The open map, a child of the Application (at most one). */
class Map : public data::DataGroup
{
public:
    static constexpr const char* typeName = "Map";

    Map();
    ~Map() override;

    juce::String getDescription() const override;

    /** Takes the element over, closing the one held before; a null element changes nothing. */
    void setLibraryElement (std::unique_ptr<LibraryElement> element);

    /** Saves changed library data and frees it, then drops the element. */
    void closeLibrary();

    /** The open map file's element; null when none is open. */
    LibraryElement* getLibraryElement() const noexcept { return element.get(); }

    /** The uuid of the map's sample library. */
    data::DataValue library;
    data::DataValue triggerOnHover;
    data::DataValue mapMode;
    data::DataValue mapFiltersShowHide;

private:
    std::unique_ptr<LibraryElement> element;
};
} // namespace model
