/*
 * Declares the strip with the state that its mouse handlers, layout and painting share: the
 * entries in display order and two indexes into them. Entries are only ever added, so an index
 * that was valid once stays valid.
 */
#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/TooltipSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
/** A strip of square content-type icons: hovering one enlarges it, pressing one selects it
    and tells the subscribers which type was chosen. */
class BrowserContentTypeChooser : public juce::Component, public TooltipSource
{
public:
    BrowserContentTypeChooser();
    ~BrowserContentTypeChooser() override;

    void addType (const juce::String& type, const juce::Image& image);
    void setSelectedType (const juce::String& type);
    int getTypeIndexAt (int x, int y) const;
    // Counts the gap after the last icon too: three types in cells of 30 need 102 pixels.
    int getPreferredWidth() const;
    void addTypeChosenListener (data::CallbackHandles& handles, std::function<void (juce::String&)> callback, const void* owner);

    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }
    juce::ImageComponent* getEntryImage (int index) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    struct Entry
    {
        juce::String type;
        std::unique_ptr<juce::ImageComponent> image;
    };

    void layOut();

    std::vector<Entry> entries;
    // -1 means nothing is selected; a press can move the selection but not clear it.
    int selectedIndex = -1;
    int hoveredIndex = -1;
    int cellSize = 0;
    const int spacing = 4;
    data::CallbackList<juce::String&> onTypeChosen;
    // Its address, not its value, is the tag passed along when the listeners are called.
    const char ownerTag = 0;
};
} // namespace view
