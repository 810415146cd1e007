#pragma once

#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace view::html
{
/** A read-only, word-wrapped view of a short text in a small subset of HTML: bold, italic,
    underline, breaks, list items, headings, fonts and links. */
class GSiHtmlTextEdit final : public juce::Component
{
public:
    struct LinkRange
    {
        juce::String url;
        int start = 0;
        int end = 0;
    };

    GSiHtmlTextEdit();
    ~GSiHtmlTextEdit() override;

    void clear (bool resetDefaults);
    void setHtmlText (const juce::String& text);

    /** Shows text from outside as it is: no tag in it has any effect. */
    void setPlainText (const juce::String& text);

    void setFontName (const juce::String& name);
    void setFontSize (float size);
    void setTextColour (juce::Colour colour);
    void setBackgroundColour (juce::Colour colour);
    void setLinkColour (juce::Colour colour) { linkColour = colour; }
    void setAnchorCallback (std::function<void (const juce::String&)> callback) { anchorCallback = std::move (callback); }

    const std::vector<LinkRange>& getLinks() const noexcept { return links; }
    const LinkRange* getHoveredLink() const noexcept { return hoveredLink; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    const juce::Label& getLinkLabel() const noexcept { return linkLabel; }

    /** Hovers the character at an index of the text, as the pointer over it does. */
    void hoverIndex (int index);

    /** Acts on a click on the hovered link. */
    void clickHoveredLink (bool rightButton);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

private:
    void insert (const juce::String& text, int& counter);
    void rebuildFont();
    void handleTag (const juce::String& tag, int& counter, LinkRange& pending);
    void handleFontTag (const juce::String& tag);

    std::function<void (const juce::String&)> anchorCallback;
    juce::TextEditor editor;
    juce::String currentFontName, defaultFontName;
    float currentFontSize = 18.0f, defaultFontSize = 18.0f;
    int styleFlags = 0;
    juce::Colour currentTextColour, defaultTextColour;
    juce::Colour linkColour { 0xffffff00 };
    std::vector<LinkRange> links;
    const LinkRange* hoveredLink = nullptr;
    juce::Font labelFont { "Arial", 12.0f, juce::Font::plain };
    juce::Label linkLabel;
    Tween<float> labelFade { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GSiHtmlTextEdit)
};
} // namespace view::html
