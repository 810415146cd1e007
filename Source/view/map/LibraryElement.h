#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace model
{
class Application;
class LibraryElement;
} // namespace model

namespace view
{
/** The round badge of one map: its colours, its acronym (or the percentage built while its
    analysis runs), its name, a ring while it is the open map and, for a writable map, an
    edit button shown on hover. A click on a finished map opens it; every other click goes
    to the host's callback. */
class LibraryElement : public juce::Component
{
public:
    using ClickCallback = std::function<void (LibraryElement&)>;

    LibraryElement (model::LibraryElement* element, model::Application* application);
    /** A badge without a map, which the host labels itself. */
    LibraryElement (juce::Colour first, juce::Colour second, juce::Colour third);
    ~LibraryElement() override;

    void setOnClick (ClickCallback callback) { onClick = std::move (callback); }
    void setName (const juce::String& text) { nameLabel.setText (text, juce::dontSendNotification); }
    void setCentreText (const juce::String& text);
    model::LibraryElement* getElement() const noexcept { return element; }
    void setScale (float newScale);
    void setDisplayOnly (bool shouldBeDisplayOnly);

    /** What the circle shows: the percentage while the map is being built, else the acronym. */
    juce::String getShownText() const;
    juce::Rectangle<int> getCircleBounds() const noexcept { return circleBounds; }
    juce::Rectangle<int> getSquareBounds() const noexcept { return squareBounds; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    IconButton* getEditButton() const noexcept { return editButton.get(); }
    HoverDetector& getHoverDetector() noexcept { return hoverDetector; }
    float getHoverAmount() const noexcept { return hover.getValue(); }
    bool isShownLoaded() const noexcept { return isLoaded; }
    std::array<juce::Colour, 3> getColours() const noexcept { return { colour1, colour2, colour3 }; }

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int badgeWidth = 200;
    static constexpr int badgeHeight = 150;

private:
    void hoverChanged (bool hovered);
    void createEditButton();
    void subscribeToElement();
    bool isBeingBuilt() const;
    void openMap();

    model::LibraryElement* element;
    model::Application* application;
    ClickCallback onClick;
    bool isLoaded = false;
    float scale = 1.0f;
    int margin = 5;
    int labelBandHeight = 35;
    float labelFontHeight = 25.0f;
    juce::Label nameLabel;
    bool displayOnly = false;
    juce::Colour colour1, colour2, colour3;
    juce::Rectangle<int> circleBounds, squareBounds;
    juce::String centreText;
    juce::Font centreFont;
    HoverDetector hoverDetector { *this };
    Tween<float> hover { *this };
    std::unique_ptr<IconButton> editButton;
    data::CallbackHandles subscriptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryElement)
};
} // namespace view
