/*
 * Turns a short marked-up text into styled runs of a read-only text editor and makes the links in
 * it react to the pointer. setHtmlText walks the source once, gathering plain characters in a run
 * and handing tags to handleTag, which changes the font and colour that later insertions take. One
 * counter follows the length of the shown text, so link ranges are plain text indices. Mouse moves
 * over the editor become such an index, which hoverIndex looks up to set the hovered link that
 * clickHoveredLink acts on. Loading new text drops the links and the hover first.
 */
#include "view/toolkit/GSiHtmlTextEdit.h"

#include "view/Style.h"
#include "view/StyleSheet.h"
#include "platform/Launcher.h"

#include <cmath>

namespace view::html
{
namespace
{
constexpr int labelHeight = 25;
constexpr float labelFadeSeconds = 0.3f;
const juce::String defaultFont ("Verdana");

/** The value after "name=" up to the first double quote after its first character. */
juce::String attributeValue (const juce::String& tag, const juce::String& name, int skip)
{
    const auto at = tag.indexOf (name + "=");
    if (at < 0)
        return {};
    // With skip 0 this is the opening quote itself, with skip 1 the character after it. The search
    // for the closing quote starts one further on, so the opening quote is not taken for it:
    // size="14" gives 14 either way.
    const auto from = at + name.length() + 1 + skip;
    const auto quote = tag.indexOfChar (from + 1, '"');
    if (quote < 0)
        return {};
    return tag.substring (from, quote).removeCharacters ("\"");
}
} // namespace

GSiHtmlTextEdit::GSiHtmlTextEdit()
{
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setPopupMenuEnabled (false);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (editor);
    editor.addMouseListener (this, true);

    clear (true);

    linkLabel.setFont (labelFont);
    linkLabel.setAlwaysOnTop (true);
    linkLabel.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::neutral::dark).interpolatedWith (juce::Colours::black, 0.75f));
    linkLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::neutral::light));
    // The label lies over the bottom of the editor; letting the mouse through keeps the text
    // beneath it hoverable and clickable.
    linkLabel.setInterceptsMouseClicks (false, false);
    linkLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (linkLabel);
    labelFade.setValue (0.0f);
}

GSiHtmlTextEdit::~GSiHtmlTextEdit()
{
    editor.removeMouseListener (this);
}

void GSiHtmlTextEdit::clear (bool resetDefaults)
{
    // hoveredLink points into links, so both must be dropped together or the pointer would dangle.
    links.clear();
    hoveredLink = nullptr;
    linkLabel.setVisible (false);
    editor.setText ({}, false); // also clears the undo history
    editor.setCaretPosition (0);
    if (resetDefaults)
    {
        // The current values style the next insertion; the default ones are what a closing tag
        // goes back to. There is one default of each, not a stack.
        currentFontName = defaultFontName = defaultFont;
        currentFontSize = defaultFontSize = 18.0f;
        styleFlags = 0;
        currentTextColour = defaultTextColour = juce::Colours::white;
        rebuildFont();
        editor.setColour (juce::TextEditor::textColourId, currentTextColour);
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    }
    repaint();
}

// The editor gives this font to text inserted from now on and leaves earlier text alone, which is
// how one text mixes styles. A size attribute that reads as 0 is raised to 0.1.
void GSiHtmlTextEdit::rebuildFont()
{
    // Only embedded fonts are drawn; a face the text names is matched among them.
    editor.setFont (Style::getInstance()->getFontNamed (currentFontName, juce::jlimit (0.1f, 10000.0f, currentFontSize),
                                                        styleFlags));
}

void GSiHtmlTextEdit::setFontName (const juce::String& name)
{
    defaultFontName = currentFontName = name;
    rebuildFont();
}

void GSiHtmlTextEdit::setFontSize (float size)
{
    defaultFontSize = currentFontSize = size;
    rebuildFont();
}

void GSiHtmlTextEdit::setTextColour (juce::Colour colour)
{
    defaultTextColour = currentTextColour = colour;
    editor.setColour (juce::TextEditor::textColourId, colour);
}

void GSiHtmlTextEdit::setBackgroundColour (juce::Colour colour)
{
    editor.setColour (juce::TextEditor::backgroundColourId, colour);
}

void GSiHtmlTextEdit::insert (const juce::String& text, int& counter)
{
    editor.setCaretPosition (counter);
    editor.insertTextAtCaret (text);
    counter += text.length();
}

void GSiHtmlTextEdit::setPlainText (const juce::String& text)
{
    clear (false);
    int counter = 0;
    insert (text, counter);
    editor.setCaretPosition (0);
}

void GSiHtmlTextEdit::setHtmlText (const juce::String& source)
{
    clear (false);
    const auto text = source.replace ("\r\n", "\n").removeCharacters ("\n");

    LinkRange pending;
    juce::String run, tag;
    bool inTag = false;
    int counter = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '<')
        {
            // The run goes in before the tag is read, so it takes the style in force ahead of that
            // tag. The counter already includes the run and so lies past the end of the text; the
            // editor limits the caret to its end.
            editor.setCaretPosition (counter);
            editor.insertTextAtCaret (run);
            run.clear();
            inTag = true;
            continue;
        }
        if (inTag)
        {
            if (c == '>')
            {
                inTag = false;
                // An empty pair of angle brackets shows as a single '>'.
                if (tag.isEmpty())
                {
                    run += juce::String::charToString (c);
                    ++counter;
                    continue;
                }
                handleTag (tag, counter, pending);
                tag.clear();
            }
            else if (c == ' ' && tag.isEmpty())
            {
                inTag = false;
            }
            else
            {
                tag += juce::String::charToString (c);
            }
            continue;
        }
        run += juce::String::charToString (c);
        ++counter;
    }
    // A tag still open at the end is dropped; the run before it was already inserted at its '<'.
    // Otherwise the last run is counted but not yet inserted, hence the subtraction.
    if (! inTag)
    {
        editor.setCaretPosition (counter - run.length());
        editor.insertTextAtCaret (run);
    }
    editor.setCaretPosition (0);
}

// Tag names are matched case-sensitively, and a tag that fits no branch, such as an opening p,
// changes nothing in the text or the style.
void GSiHtmlTextEdit::handleTag (const juce::String& tag, int& counter, LinkRange& pending)
{
    const auto setColour = [this] (juce::Colour colour) { editor.setColour (juce::TextEditor::textColourId, colour); };

    if (tag == "br")
        insert ("\n", counter);
    else if (tag == "i")
        styleFlags |= juce::Font::italic, rebuildFont();
    else if (tag == "/i")
        styleFlags ^= juce::Font::italic, rebuildFont();
    else if (tag == "b")
        styleFlags |= juce::Font::bold, rebuildFont();
    else if (tag == "/b")
        styleFlags ^= juce::Font::bold, rebuildFont();
    else if (tag == "u")
        styleFlags |= juce::Font::underlined, rebuildFont();
    else if (tag == "/u")
        styleFlags ^= juce::Font::underlined, rebuildFont();
    else if (tag == "/p")
        insert ("\n\n", counter);
    else if (tag.startsWith ("a "))
    {
        // Kept so that /a can return to the colour the text had before the link.
        defaultTextColour = currentTextColour;
        styleFlags = juce::Font::underlined;
        rebuildFont();
        setColour (linkColour);
        if (tag.contains ("href"))
        {
            const auto at = tag.indexOf ("href=");
            pending.url = at < 0 ? juce::String() : tag.substring (at + 5).removeCharacters ("\"");
            // The range is half-open and counts shown characters: in "See this" with the second
            // word linked, the link starts at 4 and /a ends it at 8.
            pending.start = counter;
            pending.end = juce::jmax (pending.end, counter);
        }
    }
    else if (tag == "/a")
    {
        styleFlags ^= juce::Font::underlined;
        rebuildFont();
        setColour (defaultTextColour);
        pending.end = counter;
        pending.start = juce::jmin (pending.start, counter);
        links.push_back (pending);
    }
    else if (tag.startsWith ("font "))
        handleFontTag (tag);
    else if (tag == "/font")
    {
        currentFontName = defaultFontName;
        currentFontSize = defaultFontSize;
        rebuildFont();
        currentTextColour = defaultTextColour;
        setColour (currentTextColour);
    }
    else if (tag == "li")
        insert (" * ", counter);
    else if (tag == "/li")
        insert ("\n", counter);
    else if (tag.startsWith ("h") && tag.containsAnyOf ("1234"))
    {
        defaultFontSize = currentFontSize;
        // The digit at the end of the tag sets the size: h1 gives 36, h2 gives 32, h4 gives 24.
        // Asking for a digit in the condition keeps tags such as hr out.
        const auto n = tag.getLastCharacter() - '0';
        currentFontSize = 40.0f - 4.0f * (float) n;
        rebuildFont();
        if (counter != 0)
            insert ("\n", counter);
    }
    else if (tag.startsWith ("/h") && tag.containsAnyOf ("1234"))
    {
        currentFontSize = defaultFontSize;
        rebuildFont();
        insert ("\n", counter);
    }
}

void GSiHtmlTextEdit::handleFontTag (const juce::String& tag)
{
    if (tag.contains ("size"))
    {
        defaultFontSize = currentFontSize;
        currentFontSize = attributeValue (tag, "size", 0).getFloatValue();
        rebuildFont();
    }
    if (tag.contains ("color"))
    {
        defaultTextColour = currentTextColour;
        // Six digits leave the top byte 0, and subtracting 0x01000000 wraps it to ff, which makes
        // the colour opaque: ff8000 is read as 0x00ff8000 and becomes 0xffff8000. A value without
        // digits reads as 0 and gives opaque black.
        const auto value = (juce::uint32) attributeValue (tag, "color", 0).removeCharacters ("#").getHexValue64();
        currentTextColour = juce::Colour (value - 0x01000000u);
        editor.setColour (juce::TextEditor::textColourId, currentTextColour);
    }
    if (tag.contains ("face"))
    {
        defaultFontName = currentFontName;
        currentFontName = attributeValue (tag, "face", 1);
        rebuildFont();
    }
}

void GSiHtmlTextEdit::hoverIndex (int index)
{
    // Moving within the same link changes nothing, so the label is not measured or faded again.
    if (hoveredLink != nullptr && index >= hoveredLink->start && index < hoveredLink->end)
        return;

    hoveredLink = nullptr;
    for (const auto& link : links)
        if (index >= link.start && index < link.end)
        {
            hoveredLink = &link;
            break;
        }

    if (hoveredLink != nullptr)
    {
        linkLabel.setSize ((int) std::ceil (labelFont.getStringWidthFloat (hoveredLink->url)) + 10, linkLabel.getHeight());
        linkLabel.setText (hoveredLink->url, juce::dontSendNotification);
        editor.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    else
    {
        // The label keeps its old text, so the address stays readable while it fades out.
        editor.setMouseCursor (juce::MouseCursor::IBeamCursor);
    }
    labelFade.animateToAtSpeed (hoveredLink != nullptr ? 1.0f : 0.0f, 1.0f / labelFadeSeconds, [this] (float& v) {
        linkLabel.setVisible (v > 0.0f);
        linkLabel.setAlpha (v);
    });
}

void GSiHtmlTextEdit::clickHoveredLink (bool rightButton)
{
    if (hoveredLink == nullptr)
        return;
    // A copy, because the anchor callback may load new text and so clear the links, and the menu
    // entry runs after this method has returned.
    const auto url = hoveredLink->url;
    if (! url.startsWith ("http"))
    {
        if (url.startsWith ("#") && anchorCallback != nullptr)
            anchorCallback (url);
        return;
    }
    if (rightButton)
    {
        juce::PopupMenu menu;
        menu.addItem ("Copy link address", [url] { juce::SystemClipboard::copyTextToClipboard (url); });
        menu.showMenuAsync (juce::PopupMenu::Options());
        return;
    }
    // Only http and https addresses are opened, and never through a shell.
    platform::Launcher::openLink (url);
}

void GSiHtmlTextEdit::mouseMove (const juce::MouseEvent& event)
{
    if (event.eventComponent != &editor)
        return;
    const auto p = event.getEventRelativeTo (&editor).getPosition();
    hoverIndex (editor.getTextIndexAt (p.x, p.y));
}

void GSiHtmlTextEdit::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != &editor || hoveredLink == nullptr)
        return;
    // A Ctrl-click on macOS counts as a popup click without the right button.
    clickHoveredLink (event.mods.isRightButtonDown() || event.mods.isPopupMenu());
}

void GSiHtmlTextEdit::resized()
{
    editor.setBounds (getLocalBounds());
    editor.setCaretPosition (0);
    // Only the height and the place at the bottom are set here; the width follows the address and
    // is set in hoverIndex, which in turn relies on this height.
    linkLabel.setBounds (linkLabel.getX(), getHeight() - labelHeight, linkLabel.getWidth(), labelHeight);
}
} // namespace view::html
