#pragma once

#include "data/ObjectFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace model
{
class Application;
class BrowserModel;
} // namespace model

namespace view
{
class ExplorerTreeViewItemBase;

/** What the content tree's items and rows ask of the explorer that shows them, so that they
    know the explorer only through this. The content explorer implements it and outlives every
    item and row it makes; all of it runs on the message thread. */
class ExplorerContext
{
public:
    using ItemFactory = data::ObjectFactory<ExplorerTreeViewItemBase, juce::ValueTree&, ExplorerContext&>;

    virtual ~ExplorerContext() = default;

    virtual model::Application& getApplication() noexcept = 0;
    virtual model::BrowserModel& getBrowserModel() noexcept = 0;
    virtual bool isSaving() const noexcept = 0;
    virtual const juce::String& getContentTypeFilter() const noexcept = 0;
    virtual const ItemFactory& getItemFactory() const noexcept = 0;
    virtual juce::Drawable* getIcon (const juce::String& name) const = 0;
    /** The small picture of "Loop", "DrumKit" or "Sequence"; an invalid image for other types. */
    virtual const juce::Image& getTypeImage (const juce::String& type) const = 0;

    virtual void itemSelectionChanged (ExplorerTreeViewItemBase& item, bool isNowSelected) = 0;
    virtual void beginSave (const juce::String& contentType) = 0;
    virtual void loadContent (const juce::ValueTree& node) = 0;
    virtual void confirmMoveToTrash (const juce::ValueTree& node, const juce::String& what) = 0;
    virtual void addNewFolder (ExplorerTreeViewItemBase& item, const juce::String& name) = 0;

    /** Rows show their context menus through this. */
    virtual void presentMenu (juce::PopupMenu& menu, std::function<void (int)> onResult) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ExplorerContext)
};
} // namespace view
