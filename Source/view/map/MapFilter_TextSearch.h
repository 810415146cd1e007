#pragma once

#include "data/CallbackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace model
{
class MapFilterModel;
}

namespace view
{
class IconButton;
class LabelButton;

/** The "Keyword Search" section: a one-line field whose committed text filters the map by
    file name, folder name or both, with a short running stripe under the field as the
    sign that a search was applied. */
class MapFilter_TextSearch : public juce::Component, private juce::Timer
{
public:
    static constexpr int sectionHeight = 60;
    static constexpr int iconSize = 16;
    static constexpr int timerPeriod = 33;
    static constexpr float searchAnimationSeconds = 0.15f;

    MapFilter_TextSearch (model::MapFilterModel* model, const juce::String& placeholder);
    ~MapFilter_TextSearch() override;

    /** Replaces the text filter with one for the text in the chosen mode; nothing while both
        mode boxes are off. */
    void applySearch (const juce::String& text);
    void updateModes();

    /** 2 both, 0 file name only, 1 folder only, -1 neither. */
    int getMode() const;

    juce::Label& getSearchField() noexcept { return searchField; }
    IconButton& getSearchButton() noexcept { return *searchButton; }
    IconButton& getFileNameToggle() noexcept { return *fileNameToggle; }
    IconButton& getFolderNameToggle() noexcept { return *folderNameToggle; }
    bool isSearching() const noexcept { return searching; }
    float getAnimationTime() const noexcept { return animationTime; }
    juce::Rectangle<int> getSearchStrip() const noexcept { return searchStrip; }

    /** One tick of the search stripe, as its timer does. */
    void stepAnimation() { timerCallback(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    juce::String currentText() const;

    model::MapFilterModel* model;
    juce::Label searchField;
    juce::String placeholder;
    std::unique_ptr<IconButton> searchButton;
    std::unique_ptr<IconButton> fileNameToggle, folderNameToggle;
    std::unique_ptr<LabelButton> fileNameCaption, folderNameCaption;
    bool searching = false;
    float animationTime = 0.0f;
    juce::Rectangle<int> searchStrip;
    data::CallbackHandles handles, buttonHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilter_TextSearch)
};
} // namespace view
