#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace model
{
class MapFilterModel;
}

namespace view
{
/** The "Categories" section: a button per drum category, "All" and "None". A plain click
    selects one category alone, Ctrl or Alt adds or removes it; all selected means no filter. */
class MapFilter_Categories : public juce::Component
{
public:
    /** One category's toggle, painted flat: light while selected. */
    class CategoryButton : public juce::Button
    {
    public:
        CategoryButton (const juce::String& caption, int category);

        int getCategory() const noexcept { return category; }
        const juce::String& getCaption() const noexcept { return caption; }

        /** Given the category, its state after the framework's flip and the modifiers; returns
            the state the button must end up in. */
        std::function<bool (int, bool, const juce::ModifierKeys&)> onCategoryClicked;

        void clicked (const juce::ModifierKeys& modifiers) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        juce::String caption;
        int category;
        juce::Font font;
    };

    /** The buttons' category keys, left to right. */
    static const std::vector<const char*>& getButtonKeys();

    explicit MapFilter_Categories (model::MapFilterModel* model);
    ~MapFilter_Categories() override;

    /** Replaces the category filter with the selected set, or none while all are selected. */
    void applyFilter();

    const std::vector<std::unique_ptr<CategoryButton>>& getCategoryButtons() const noexcept { return categoryButtons; }
    view::Button& getAllButton() noexcept { return *selectionButtons[0]; }
    view::Button& getNoneButton() noexcept { return *selectionButtons[1]; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    bool categoryClicked (int category, bool isSelected, const juce::ModifierKeys& modifiers);

    model::MapFilterModel* model;
    juce::Label selectLabel;
    std::vector<std::unique_ptr<view::Button>> selectionButtons;
    std::vector<std::unique_ptr<CategoryButton>> categoryButtons;
    data::CallbackHandles handles, buttonHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapFilter_Categories)
};
} // namespace view
