/*
 * Declares a selector component and the list component it owns while the list is on screen. The
 * selector holds the items, the selection and the open animation; the list refers back to it for
 * the selected id, font and direction, and returns the result through a callback. Clients
 * subscribe with addOnChange and are told the chosen id, provided the change was made with notify
 * set. A list must not outlive the item vector it was given.
 */
#pragma once

#include "TooltipSource.h"
#include "Tween.h"
#include "data/CallbackList.h"

#include <unordered_map>

namespace view
{
/** The program's selector: a box (or a tab at the left edge) showing the chosen item and a
    list that slides open below or above it through the root's pop-up manager. The choice is
    kept by position in the item list, so adding items never invalidates it. */
class DropDownSelect : public juce::Component, public TooltipSource
{
public:
    // One row of the list. An item with separatorId is drawn as a line and cannot be picked,
    // whatever its enabled flag says.
    struct Item
    {
        juce::String text;
        int id;
        bool enabled;
    };

    static constexpr int separatorId = -1000;
    static constexpr float openSpeed = 5.0f;

    /** The pop-up list: rows of 26 pixels, as tall as all its items. */
    class DropDownList : public juce::Component, private juce::Timer, public TooltipSource
    {
    public:
        static constexpr int rowHeight = 26;
        // How long after the list is created presses elsewhere begin to close it.
        static constexpr int outsideClickDelayMs = 250;

        DropDownList (DropDownSelect& owner, const std::vector<Item>* items, std::function<void (int)> onChosen,
                      const std::unordered_map<int, juce::String>& tooltips);
        ~DropDownList() override;

        void setOpenAmount (float amount) noexcept { openAmount = amount; }
        bool isListeningGlobally() const noexcept { return listeningGlobally; }

        /** Starts treating presses elsewhere as a request to close, as the timer does. */
        void beginOutsideClickWatch();

        void mouseMove (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void resized() override {}

    private:
        void timerCallback() override { beginOutsideClickWatch(); }
        void stopOutsideClickWatch();
        int rowAt (int y) const noexcept;

        DropDownSelect& owner;
        juce::Font font;
        // Not owned: this is the selector's own vector, so a changed enabled flag shows at the
        // next repaint.
        const std::vector<Item>* items;
        std::function<void (int)> onChosen;
        float openAmount = 1.0f;
        // Last known pointer position in the list. The starting value lies above the first row, so
        // nothing is highlighted before the pointer moves in.
        juce::Point<int> mousePosition { -100, -100 };
        bool isPressed = false;
        // A copy taken when the list is built, so tooltips added later appear only in the next
        // list.
        std::unordered_map<int, juce::String> tooltips;
        // Row whose tooltip is set. The lowest int stands for none, since rowAt can return
        // ordinary negative numbers.
        int tooltipRow = std::numeric_limits<int>::min();
        data::CallbackHandles handles;
        bool listeningGlobally = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropDownList)
    };

    DropDownSelect (int opensDownward, int look, const juce::String& tooltip);
    ~DropDownSelect() override;

    void addItem (const juce::String& text, int id, const juce::String& tooltip = {});
    void addItems (std::vector<std::pair<juce::String, int>> newItems);
    void clear();

    void setSelectedIndex (int index, bool notify);
    void setSelectedId (int id, bool notify);
    int getSelectedId() const noexcept;
    int getSelectedIndex() const noexcept { return selectedIndex; }

    void setItemEnabled (int id, bool enabled);
    void setShowMultiple (bool shouldShowMultiple);
    void setOpensDownward (int opensDownward);
    void setPopupOffsetAndWidth (int x, int width);

    void showPopup();
    // Slides the list shut, or with immediately set removes it without animation.
    void hidePopup (bool immediately);
    void closePopup();

    void addOnChange (data::CallbackHandles& handles, std::function<void (int)> callback, const void* ownerTag);

    bool isPopupOpen() const noexcept { return isOpen; }
    float getOpenAmount() const noexcept { return openTween.getValue(); }
    DropDownList* getPopup() const noexcept { return popup.get(); }
    const std::vector<Item>& getItems() const noexcept { return items; }
    const juce::Font& getFont() const noexcept { return font; }

    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;

private:
    friend class DropDownList;

    void choose (int id);
    void animateOpenAmount (float target, bool closeWhenDone);
    juce::Rectangle<int> popupPlacement();
    int indexOfId (int id) const;
    void paintBox (juce::Graphics& g);
    void paintTab (juce::Graphics& g);

    // Nonzero places the list below the selector, zero above it.
    int opensDownward;
    int look;
    // Position in items, or -1 for no selection.
    int selectedIndex = -1;
    std::vector<Item> items;
    std::unordered_map<int, juce::String> itemTooltips;
    // Runs from 0, closed, to 1, fully open.
    Tween<float> openTween { *this };
    // The wanted state, not the visible one: it turns false when closing starts, while popup stays
    // set until the slide ends.
    bool isOpen = false;
    juce::Font font;
    bool showMultiple = false;
    std::unique_ptr<DropDownList> popup;
    int popupOffsetX = 0;
    // A value of -1 makes the list as wide as the selector.
    int popupWidth = -1;
    data::CallbackList<int> onChange;
    // Only its address matters, as this selector's identity when it calls the callback list.
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropDownSelect)
};
} // namespace view
