/*
 * Builds a card from one notification and sizes it to fit its text. The constructor copies the
 * texts into child components, picks the colour from the type and adds a link button only for an
 * accepted address. Its final resize starts the layout, which measures the wrapped message at the
 * current width, derives the card's height from it and then resizes the component to match. While
 * a height is being animated, the layout still updates the natural height but leaves the
 * component's size alone.
 */
#include "NotificationElement.h"

#include "Style.h"
#include "StyleSheet.h"
#include "model/online/NotificationsModel.h"
#include "platform/Launcher.h"
#include "view/toolkit/EmbeddedIcons.h"

namespace view
{
namespace
{
constexpr int initialSize = 100;
constexpr int initialSizeWithLink = 120;
constexpr int cornerSize = 5;
constexpr int dismissSize = 10;
constexpr int dismissInsetRight = 18;
constexpr int dismissInsetTop = 12;
// Room for all but the message and link: the title ends at y 28, and the time starts 6 pixels
// below the content.
constexpr int contentHeightExtra = 56;
constexpr int titleTop = 8;
constexpr int lineHeight = 20;
constexpr int timeInsetBottom = 24;
constexpr float titleFontHeight = 16.0f;
constexpr float messageFontHeight = 19.2f;
constexpr float timeFontHeight = 12.0f;
constexpr float cardBrightness = 0.3f;
constexpr float saturationBoost = 1.4f;
constexpr double secondsPerDay = 86400.0;

// Indexed by Type, so the order must stay info, warning, error.
const juce::Colour baseColours[] = { juce::Colour (0xffcce5ff), juce::Colour (0xfffff3cd), juce::Colour (0xfff8d7da) };

juce::String daySuffix (int day)
{
    // 11, 12 and 13 match none of the tests and correctly end in "th".
    if (day == 1 || day == 21 || day == 31)
        return "st";
    if (day == 2 || day == 22)
        return "nd";
    if (day == 3 || day == 23)
        return "rd";
    return "th";
}

void configureLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

// The limit is 24 hours of age, not midnight: a stamp from 11 pm yesterday read at 9 am today
// still shows "11:00 pm".
juce::String formatNotificationTime (juce::Time stamp, juce::Time now)
{
    const auto ageSeconds = static_cast<double> (now.toMilliseconds() - stamp.toMilliseconds()) / 1000.0;
    if (ageSeconds / secondsPerDay < 1.0)
    {
        const auto hour = stamp.getHours();
        // Hours 0 and 12 both show as 12, while 13 shows as 1.
        const auto dialHour = hour % 12 == 0 ? 12 : hour % 12;
        return juce::String (dialHour) + ":" + juce::String (stamp.getMinutes()).paddedLeft ('0', 2)
               + (hour >= 12 ? " pm" : " am");
    }

    const auto day = stamp.getDayOfMonth();
    auto text = juce::String (day) + daySuffix (day) + " " + stamp.getMonthName (true);
    if (stamp.getYear() != now.getYear())
        text << " " << juce::String (stamp.getYear());
    return text;
}

int NotificationElement::typeFromText (const juce::String& text)
{
    // The match is exact and case-sensitive, so "Error" counts as info.
    if (text == "error")
        return error;
    if (text == "warning")
        return warning;
    return info;
}

juce::Colour NotificationElement::colourForType (int typeToUse)
{
    // Types outside the table are clamped: -1 takes the info colour and 7 the error colour.
    const auto base = baseColours[juce::jlimit (0, 2, typeToUse)].withBrightness (cardBrightness);
    // The info base has a saturation of about 0.2, which becomes 0.28; the cap keeps strong
    // colours within range.
    return base.withSaturation (juce::jmin (1.0f, base.getSaturation() * saturationBoost));
}

bool NotificationElement::isShownLink (const juce::String& url)
{
    return juce::URL::isProbablyAWebsiteURL (url) && platform::Launcher::isOpenableLink (url);
}

NotificationElement::NotificationElement (model::NotificationModel& modelToUse) : model (&modelToUse)
{

    configureLabel (titleLabel, modelToUse.title.getValue().toString(), style::fonts::heavy (titleFontHeight),
                    juce::Colour (style::colours::text::highlight));
    addAndMakeVisible (titleLabel);

    messageEditor.setMultiLine (true, true);
    messageEditor.setReadOnly (true);
    messageEditor.setCaretVisible (false);
    // The editor applies its font and text colour to text added later, so both are set before
    // setText.
    messageEditor.setFont (style::fonts::main (messageFontHeight));
    messageEditor.setColour (juce::TextEditor::textColourId, juce::Colour (style::colours::text::primary));
    messageEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (style::colours::text::primary));
    messageEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    messageEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    messageEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    // The message starts where the title does: no border or side indent of the editor's own.
    messageEditor.setBorder ({});
    messageEditor.setIndents (0, messageEditor.getTopIndent());
    messageEditor.setText (modelToUse.messageText.getValue().toString(), false);
    addAndMakeVisible (messageEditor);

    type = typeFromText (modelToUse.type.getValue().toString());

    // Text that cannot be parsed gives the default time, so the card then shows a date around the
    // start of 1970.
    const auto stamp = juce::Time::fromISO8601 (modelToUse.timestampId.getValue().toString());
    configureLabel (timeLabel, formatNotificationTime (stamp), style::fonts::light (timeFontHeight), juce::Colour (style::colours::text::primary));
    addAndMakeVisible (timeLabel);

    // Must be set before the link button is built, since that takes this colour for both fills to
    // blend into the card.
    typeColour = colourForType (type);

    const auto buttonText = modelToUse.buttonText.getValue().toString();
    const auto url = modelToUse.buttonUrl.getValue().toString();
    if (buttonText.isNotEmpty() && url.isNotEmpty() && isShownLink (url))
    {
        // The click handler reads this copy, so the link still works after forgetModel.
        linkUrl = url;
        linkButton = std::make_unique<Button> (buttonText, false, juce::String());
        auto colours = linkButton->getColours();
        colours.onFill = typeColour;
        colours.offFill = typeColour;
        linkButton->setColours (colours);
        linkButton->setFont (style::fonts::main (messageFontHeight).withStyle (juce::Font::underlined));
        linkButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        linkButton->addOnClick (handles,
                                [this] (bool pressed)
                                {
                                    if (pressed)
                                        platform::Launcher::openLink (linkUrl);
                                });
        addAndMakeVisible (*linkButton);
    }

    dismissButton = std::make_unique<IconButton> (makeFilledIcon (EmbeddedIcon::close), "Dismiss");
    dismissButton->setToggleable (false);
    dismissButton->removeShadows();
    dismissButton->setFillColours (juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::pressedHover),
                                   juce::Colour (style::colours::icon::hover));
    dismissButton->addOnClick (handles,
                               [this] (bool)
                               {
                                   if (onDismiss)
                                       onDismiss();
                               });
    addAndMakeVisible (*dismissButton);

    setTitle (titleLabel.getText());
    const auto side = linkButton != nullptr ? initialSizeWithLink : initialSize;
    // Comes last because it runs resized, which uses the dismiss button without a null check.
    setSize (initialSize, side);
}

NotificationElement::~NotificationElement()
{
    handles.clear();
    onDismiss = nullptr;
}

void NotificationElement::setAnimatedHeight (int height)
{
    // Set before setSize, as the resized call it triggers would otherwise restore the natural
    // height at once.
    heightAnimated = true;
    setSize (getWidth(), juce::jmax (0, height));
}

void NotificationElement::clearAnimatedHeight()
{
    // Does no layout itself: the card keeps its last animated height until the next resized call.
    heightAnimated = false;
}

void NotificationElement::paint (juce::Graphics& g)
{
    g.setColour (typeColour);
    // Fills the full content height, so a component animated to less shows only the top part of
    // the card.
    g.fillRoundedRectangle (card.toFloat(), static_cast<float> (cornerSize));
}

void NotificationElement::resized()
{
    const auto w = getWidth();
    // Text cannot be wrapped at zero width, so the previous layout and natural height are kept.
    if (w == 0)
        return;

    const auto* style = Style::getInstance();
    // This height is provisional, left from the last layout; only the position and width are used
    // until the text is measured.
    card = { 0, 2, juce::jmax (0, w), juce::jmax (0, naturalHeight - 4) };
    dismissButton->setBounds (card.getRight() - dismissInsetRight, card.getY() + dismissInsetTop, dismissSize, dismissSize);

    // The text is measured at the width it is shown at, so that no line is cut off.
    const auto x0 = card.getX() + 4;
    // At a width of 300 the dismiss button starts at 282 and the content is 270 wide, from x 4 to
    // 274.
    const auto contentWidth = juce::jmax (0, dismissButton->getX() - 4 - card.getX() - 8);
    // The width decides where lines wrap, so it is set before the height is read; the height of 1
    // is only a placeholder.
    messageEditor.setSize (juce::jmax (1, contentWidth), 1);
    const auto textHeight = messageEditor.getTextHeight() + 2 * messageEditor.getTopIndent();
    // With a textHeight of 40 and no link, the card is 96 high and the natural height 100, leaving
    // 2 pixels above and below.
    card.setHeight (juce::jmax (0, textHeight + contentHeightExtra + (linkButton != nullptr ? style->controlHeight : 0)));

    titleLabel.setBounds (x0, titleTop, contentWidth, lineHeight);
    messageEditor.setBounds (x0, titleLabel.getBottom(), contentWidth, juce::jmax (0, textHeight));
    if (linkButton != nullptr)
        linkButton->setBounds (w / 2 - style->buttonWidth / 2, messageEditor.getBottom(), style->buttonWidth,
                               style->controlHeight);
    timeLabel.setBounds (x0, card.getBottom() - timeInsetBottom, contentWidth, lineHeight);

    naturalHeight = card.getHeight() + 4;
    if (heightAnimated || naturalHeight == getHeight())
        return;
    // Runs resized again at the same width, where the measured height now equals the component's
    // and the nested call returns early. The parent is then laid out so that it can take in the
    // new height; during construction there is no parent yet.
    setSize (w, naturalHeight);
    if (auto* parent = getParentComponent())
        parent->resized();
}
} // namespace view
