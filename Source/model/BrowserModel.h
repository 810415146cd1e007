#pragma once

#include "data/DataGroup.h"
#include "model/ResourcePath.h"

namespace model
{
/** The content browser's model, a child of the Core: its content state, its settings and
    the preview samples (its Sample children) that the browser and the map audition. */
class BrowserModel : public data::DataGroup
{
public:
    static constexpr const char* typeName = "Browser";

    /** "content_state" once the content database is loaded. */
    static constexpr int contentDatabaseLoaded = 7;

    BrowserModel();
    ~BrowserModel() override;

    juce::String getDescription() const override;

    /** Starts loading the content database when there is one to load; until the content
        database reader exists there never is, and nothing changes. */
    void loadContentDatabase();

    /** A random "Sequence" item of the content index; empty while no index is loaded. */
    ResourcePath getRandomSequence() const;

    bool isContentReady() const;

    data::DataValue contentState;

    /** Map content nodes entering and leaving the content index. */
    data::CallbackList<const juce::ValueTree&> onMapContentAdded;
    data::CallbackList<const juce::ValueTree&> onMapContentRemoved;
};
} // namespace model
