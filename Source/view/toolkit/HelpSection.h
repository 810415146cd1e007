#pragma once

#include "view/toolkit/HelpItem.h"

namespace view
{
/** What a panel tells the help guide about itself: its id (which names its content and
    screenshot files), its title, the panel and its items and sub-sections. Must not be used
    after the panel is destroyed. */
class HelpSection
{
public:
    HelpSection (const juce::String& id, const juce::String& title, juce::Component* component);

    void setId (const juce::String& newId) { id = newId; }
    void setTitle (const juce::String& newTitle) { title = newTitle; }
    void setComponent (juce::Component* newComponent) { component = newComponent; }

    const juce::String& getId() const noexcept { return id; }
    const juce::String& getTitle() const noexcept { return title; }
    juce::Component* getComponent() const noexcept { return component; }
    const std::vector<std::unique_ptr<HelpItem_Base>>& getItems() const noexcept { return items; }

    /** Null is ignored. */
    void addItem (std::unique_ptr<HelpItem_Base> item);

    /** Takes every item the source returns, of any kind. */
    void addItemsFrom (HelpItemSource& source);

    /** The screenshot file of this section in a folder: id + "_SCREENSHOT.png". */
    juce::File getScreenshotFile (const juce::File& folder) const;

    /** Replaces the section's screenshot in the folder with a picture of the panel as its
        nearest opaque ancestor draws it. A failure leaves the older screenshot as it was. */
    juce::Result saveScreenshot (const juce::File& folder) const;

private:
    juce::String id;
    juce::String title;
    juce::Component* component;
    std::vector<std::unique_ptr<HelpItem_Base>> items;
};

/** Mixed into panels that can be explained in the help guide. */
class HelpSectionSource
{
public:
    virtual ~HelpSectionSource() = default;

    /** Null when the panel has nothing to explain at the moment. */
    virtual std::unique_ptr<HelpSection> getHelpSection() = 0;

    /** The section of the nearest source among the component and its parents, or null. */
    static std::unique_ptr<HelpSection> findInParents (juce::Component* component);
};

/** The "Quarn Help" folder on the user's desktop (not created here). */
juce::File getHelpExportFolder();
} // namespace view
