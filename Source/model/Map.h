#pragma once

#include "data/DataGroup.h"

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

    /** The map's library entry; null when it has none. */
    LibraryElement* getLibraryElement() const;

    /** The uuid of the map's sample library. */
    data::DataValue library;
};
} // namespace model
