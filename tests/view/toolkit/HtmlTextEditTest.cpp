/*
 * Feeds short HTML snippets to a GSiHtmlTextEdit and checks what its editor then shows, which font
 * and colour it is left with, and which links it has recorded. Each setHtmlText call replaces the
 * text, but the current style lives on between calls, so the font test calls clear (true) before
 * it starts a new group. Links are driven by hoverIndex and then clickHoveredLink, in that order,
 * because the click acts on the hovered link.
 */
#include "ToolkitTestHelpers.h"
#include "platform/Launcher.h"
#include "view/toolkit/GSiHtmlTextEdit.h"

#include <gtest/gtest.h>

using view::html::GSiHtmlTextEdit;

namespace
{
struct HtmlFixture : public ::testing::Test
{
    HtmlFixture()
    {
        stage.addAndMakeVisible (view);
        view.setBounds (0, 0, 300, 200);
    }

    juce::String text() { return view.getEditor().getText(); }

    // Declared before the view, so the view is destroyed first, while its parent still exists.
    toolkit_test::Stage stage;
    GSiHtmlTextEdit view;
};
} // namespace

TEST_F (HtmlFixture, OnlyTagsBreakLinesAndUnknownTagsVanish)
{
    struct Case
    {
        const char* html;
        const char* shown;
    };
    // Raw line ends vanish, while br, list items and a closing p add breaks; an opening p, hr or
    // h1 adds none. Entities stay as written, and an unfinished tag is cut off.
    const Case cases[] { { "one<br>two", "one\ntwo" },
                         { "one\r\ntwo", "onetwo" },
                         { "<ul><li>a</li><li>b</li></ul>", " * a\n * b\n" },
                         { "para</p>next", "para\n\nnext" },
                         { "a <p>b<hr>c<H1>d", "a bcd" },
                         { "x < y", "x y" },
                         { "fish &amp; chips", "fish &amp; chips" },
                         { "<>", ">" },
                         { "unfinished <b", "unfinished " } };
    for (const auto& c : cases)
    {
        view.setHtmlText (c.html);
        EXPECT_EQ (text(), juce::String (c.shown)) << c.html;
    }
}

TEST_F (HtmlFixture, StylesHeadingsAndFontsSetTheFontOfWhatFollows)
{
    auto& editor = view.getEditor();
    view.setHtmlText ("<h2>Title</h2>body");
    EXPECT_EQ (text(), "Title\nbody");
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 18.0f);
    view.setHtmlText ("<h2>Title");
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 32.0f);

    view.clear (true);
    view.setHtmlText ("plain </b>bold");
    EXPECT_TRUE (editor.getFont().isBold()); // a lone closing tag toggles bold on
    view.setHtmlText ("still");
    EXPECT_TRUE (editor.getFont().isBold()); // and it stays on for the next text
    // Bold is still on from the calls above, so this closing tag toggles it off. The end of the
    // link drops the italic as well as the underline.
    view.setHtmlText ("</b><i>x<a href=\"#a\">link</a>");
    EXPECT_FALSE (editor.getFont().isBold());
    EXPECT_FALSE (editor.getFont().isItalic());
    EXPECT_FALSE (editor.getFont().isUnderlined());

    view.clear (true);
    view.setHtmlText ("<font color=\"#ff0000\" size=\"30\">red");
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffff0000));
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 30.0f);
    view.setHtmlText ("</font>");
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 18.0f);
}

TEST_F (HtmlFixture, LinksCoverTheirTextAndOnlyWebAddressesOpen)
{
    std::vector<juce::StringArray> started;
    // Records the command line instead of starting a program, so the test can count what would
    // have been opened.
    const platform::Launcher::ScopedOverride launcher ([&started] (const juce::StringArray& args) {
        started.push_back (args);
        return true;
    });
    juce::String anchor;
    view.setAnchorCallback ([&anchor] (const juce::String& a) { anchor = a; });
    view.setHtmlText ("go to <a href=\"#top\">site</a> or <a href=\"https://example.com\">web</a> or "
                      "<a href=\"file:///etc/passwd\">file</a> or <a href=\"http;rm -rf\">bad</a>");
    ASSERT_EQ (view.getLinks().size(), 4u);
    EXPECT_EQ (view.getLinks()[0].url, "#top");
    // "go to " is six characters long, so the link covers 6 up to but not including 10.
    EXPECT_EQ (view.getLinks()[0].start, 6);
    EXPECT_EQ (view.getLinks()[0].end, 10);
    EXPECT_EQ (text().substring (6, 10), "site");

    view.hoverIndex (7);
    ASSERT_NE (view.getHoveredLink(), nullptr);
    EXPECT_EQ (view.getLinkLabel().getText(), "#top");
    view.clickHoveredLink (false);
    EXPECT_EQ (anchor, "#top");

    // Of the four links only the https one reaches the launcher: "#top" goes to the anchor
    // callback, and the file and malformed addresses start nothing.
    for (const auto& link : view.getLinks())
    {
        view.hoverIndex (link.start);
        view.clickHoveredLink (false);
    }
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], (juce::StringArray { "xdg-open", "https://example.com" }));

    view.hoverIndex (0);
    EXPECT_EQ (view.getHoveredLink(), nullptr);
}

TEST_F (HtmlFixture, PlainTextFromOutsideKeepsItsTags)
{
    view.setPlainText ("<b>not bold</b><br><a href=\"https://x\">x</a>");
    EXPECT_EQ (text(), "<b>not bold</b><br><a href=\"https://x\">x</a>");
    EXPECT_TRUE (view.getLinks().empty());
}
