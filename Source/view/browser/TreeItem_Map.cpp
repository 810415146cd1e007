/*
 * A tree row for a single map file. The constructor works out the file's full path once, and the
 * menu later compares that path with the start-up setting. A right-click builds the menu and
 * passes the chosen id on to be carried out, a drag hands a description object to the drag
 * container, and a double-click opens the map through the library. The mouse handlers do nothing
 * while the explorer is saving.
 */
#include "view/browser/TreeItem_Map.h"

#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/Core.h"
#include "model/map/Library.h"
#include "model/Settings.h"
#include "platform/PathText.h"
#include "view/browser/ExplorerContext.h"

namespace view
{
namespace
{
// Settings sits beside the browser model under the same Core, so the search goes up one group and
// down again. Null when the parent is not a Core or holds no Settings, so callers must check.
model::Settings* findSettings (model::BrowserModel& browser)
{
    if (auto* core = dynamic_cast<model::Core*> (browser.getParentGroup()))
        return core->getChildOfType<model::Settings>();
    return nullptr;
}
} // namespace

TreeItem_Map::TreeItem_Map (ExplorerTreeViewItemBase& itemToUse, juce::ValueTree& nodeToShow, ExplorerContext& explorerToUse)
    : TreeItemCustomComponentBase (itemToUse, nodeToShow, explorerToUse)
{
    setIcons (explorer.getIcon ("map"), explorer.getIcon ("map"));
    const auto location = explorer.getBrowserModel().getContentTypes().getDiskPath (node);
    // mapPath stays empty when the location is not a plain file path or not absolute; makeMenu
    // then leaves out the start-up item.
    if (location.getKind() == model::ResourcePath::filePath)
        if (const auto file = platform::PathText::toAbsoluteFile (location.getField (0)))
            mapPath = file->getFullPathName();
}

juce::var TreeItem_Map::makeDragDescription (const juce::ValueTree& node, const model::ContentTypeRegistry& registry)
{
    const auto name = node["name"].toString();
    if (name.isEmpty())
        return {};
    auto object = new juce::DynamicObject();
    object->setProperty ("content_type", "QuarnSampleMap");
    object->setProperty ("name", name);
    object->setProperty ("map_file_path", registry.getDiskPath (node).toString());
    return juce::var (object);
}

juce::PopupMenu TreeItem_Map::makeMenu (bool& isStartupMap) const
{
    isStartupMap = false;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Map");
    menu.addSeparator();
    if (auto* settings = findSettings (explorer.getBrowserModel()); settings != nullptr && mapPath.isNotEmpty())
    {
        const auto stored = settings->mapStartup.getValue().toString();
        // The stored text goes through juce::File so that both sides are full path names and
        // compare as equal text.
        isStartupMap = stored.isNotEmpty() && juce::File::createFileWithoutCheckingPath (stored).getFullPathName() == mapPath;
        menu.addItem (setStartupMap, "Set as Startup Map", true, isStartupMap);
    }
    menu.addItem (reveal, "Show in Explorer");
    return menu;
}

void TreeItem_Map::menuItemChosen (int id, bool wasStartupMap)
{
    if (id == setStartupMap)
    {
        if (auto* settings = findSettings (explorer.getBrowserModel()))
        {
            // The item works as a toggle: choosing it while ticked clears the setting, otherwise
            // this map's path is stored.
            settings->mapStartup.setValue (wasStartupMap ? juce::String() : mapPath, this);
            settings->saveToDisk();
        }
    }
    else if (id == reveal)
    {
        explorer.getBrowserModel().revealContentFile (node);
    }
}

void TreeItem_Map::rowMouseUp (const juce::MouseEvent& e)
{
    if (explorer.isSaving() || ! e.mods.isRightButtonDown())
        return;
    bool ticked = false;
    auto menu = makeMenu (ticked);
    // The menu answers after this method has returned, so the tick is captured by value; a
    // reference to the local would dangle.
    showMenuAsync (menu, [this, ticked] (int id) { menuItemChosen (id, ticked); });
}

void TreeItem_Map::rowDragged (const juce::MouseEvent&)
{
    if (explorer.isSaving())
        return;
    if (auto* container = findDragContainer())
        container->startDragging (makeDragDescription (node, explorer.getBrowserModel().getContentTypes()), this,
                                  juce::ScaledImage(), false);
}

void TreeItem_Map::rowDoubleClicked (const juce::MouseEvent&)
{
    if (explorer.isSaving())
        return;
    auto& browser = explorer.getBrowserModel();
    const auto location = browser.getContentTypes().getDiskPath (node);
    auto* core = dynamic_cast<model::Core*> (explorer.getApplication().getParentGroup());
    auto* settings = core != nullptr ? core->getChildOfType<model::Settings>() : nullptr;
    // Opening needs the settings object, so without a Core or its Settings the double-click does
    // nothing.
    if (settings != nullptr)
    {
        [[maybe_unused]] const auto opened = model::Library::openMapFile (location, &explorer.getApplication(), settings);
    }
}
} // namespace view
