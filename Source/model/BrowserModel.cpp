/*
 * Keeps the content browser's state as one data value and derives readiness from it: content_state
 * starts at 0, and the content counts as ready only while it equals contentDatabaseLoaded, 7.
 */
#include "BrowserModel.h"

namespace model
{
namespace
{
constexpr int notUndoable = 1;
}

BrowserModel::BrowserModel()
    : DataGroup (typeName, firstSchemaVersion),
      contentState ("content_state", 0, notUndoable)
{
    addDataValue (&contentState, false);
}

BrowserModel::~BrowserModel() = default;

juce::String BrowserModel::getDescription() const
{
    return "The content browser.\n\nCHILDREN: BrowserSettings, Sample";
}

void BrowserModel::loadContentDatabase()
{
}

ResourcePath BrowserModel::getRandomSequence() const
{
    return {};
}

bool BrowserModel::isContentReady() const
{
    return static_cast<int> (contentState.getValue()) == contentDatabaseLoaded;
}
} // namespace model
