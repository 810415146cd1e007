/*
 * Checks how notifications in the model show up in the view: the text of their times, the cards,
 * the button with its count and the panel that lists them. Tests add notifications to the model,
 * and the button and panel follow it by themselves. The stage moves the panel's tweens by the
 * exact time a test gives it, so half-finished animations can be measured. Clicks are a mouseDown
 * and a mouseUp sent straight to the component.
 */
#include "view/toolkit/ToolkitTestHelpers.h"
#include "BarTestHelpers.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "model/online/NotificationsModel.h"
#include "platform/Launcher.h"
#include "support/TestHelpers.h"
#include "view/NotificationButton.h"
#include "view/NotificationElement.h"
#include "view/NotificationPanel.h"
#include "view/StyleSheet.h"

#include <gtest/gtest.h>

using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

namespace
{
// Adds a notification behind those already in the model, which owns it; the returned pointer is
// good until the notification is removed. The values are set before it is added, so whatever
// reacts to the addition finds them in place. With an empty url the button text and url stay
// unset.
model::NotificationModel* addNotification (model::NotificationsModel& model, const juce::String& title,
                                           const juce::String& type = "info", const juce::String& url = {})
{
    auto notification = std::make_unique<model::NotificationModel>();
    notification->title.setValue (title, nullptr);
    notification->type.setValue (type, nullptr);
    notification->messageText.setValue ("The message of " + title + ", long enough to wrap onto a second line.", nullptr);
    notification->timestampId.setValue (juce::Time::getCurrentTime().toISO8601 (true), nullptr);
    if (url.isNotEmpty())
    {
        notification->buttonText.setValue ("Read more", nullptr);
        notification->buttonUrl.setValue (url, nullptr);
    }
    return model.addChildGroup (std::move (notification), nullptr);
}

struct NotificationsFixture : public ::testing::Test
{
    NotificationsFixture() { model.setUndoManager (&undoManager); }

    // Notifications already in the model have their cards at once and fully shown; those added
    // after this call arrive with an animation. A test chooses between the two by when it calls
    // this.
    std::unique_ptr<view::NotificationPanel> makePanel()
    {
        auto panel = std::make_unique<view::NotificationPanel> (model, showPanel);
        stage.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, view::NotificationPanel::panelWidth, 400);
        return panel;
    }

    // Declared before the model, which is given its address, so that it is destroyed after the
    // model.
    data::UndoManager undoManager;
    model::NotificationsModel model;
    data::DataValue showPanel { "show_notification_panel", false, 1 };
    toolkit_test::Stage stage;
};
} // namespace

TEST (NotificationTime, ShowsTheTimeOfDayWithinADayElseTheDate)
{
    // juce::Time counts months from 0, so this is 21 May 2026 at 3 pm, local time.
    const auto now = juce::Time (2026, 4, 21, 15, 0, 0, 0, true);
    const auto hoursAgo = [&] (int hours) { return now - juce::RelativeTime::hours (hours); };
    // Less than a day back gives the time of day, even across midnight: 23 hours ago is 4 pm on 20
    // May. At 25 hours the date takes over, with the year added when it differs from that of now.
    // A stamp three days ahead also gives the time of day.
    const struct { juce::Time stamp; const char* expected; } cases[] = {
        { juce::Time (2026, 4, 21, 9, 5, 0, 0, true), "9:05 am" },
        { juce::Time (2026, 4, 21, 12, 30, 0, 0, true), "12:30 pm" },
        { juce::Time (2026, 4, 21, 0, 0, 0, 0, true), "12:00 am" },
        { juce::Time (2026, 4, 21, 14, 59, 0, 0, true), "2:59 pm" },
        { hoursAgo (23), "4:00 pm" },
        { hoursAgo (25), "20th May" },
        { now + juce::RelativeTime::days (3), "3:00 pm" },
        { juce::Time (2022, 1, 3, 10, 0, 0, 0, true), "3rd Feb 2022" },
        { juce::Time (2026, 0, 1, 10, 0, 0, 0, true), "1st Jan" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (view::formatNotificationTime (c.stamp, now), c.expected) << c.expected;

    // The ending follows the last digit except for 11, 12 and 13. These January days all lie more
    // than a day before now, so the date form is used.
    const std::pair<int, const char*> suffixes[] = { { 1, "1st" },   { 2, "2nd" },   { 3, "3rd" },   { 4, "4th" },
                                                     { 11, "11th" }, { 12, "12th" }, { 13, "13th" }, { 21, "21st" },
                                                     { 22, "22nd" }, { 23, "23rd" }, { 30, "30th" }, { 31, "31st" } };
    for (const auto& [day, text] : suffixes)
        EXPECT_EQ (view::formatNotificationTime (juce::Time (2026, 0, day, 8, 0, 0, 0, true), now), juce::String (text) + " Jan");
}

TEST_F (NotificationsFixture, CardsOfferOnlyWebLinksAndOpenThemInTheBrowser)
{
    const struct { const char* url; bool shown; } cases[] = {
        { "https://example.com/news", true }, { "http://example.com", true },   { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },     { "", false },                    { "news/item.html", false },
        { "ftp://example.com/file", false },  { "https://", false },
    };
    for (const auto& c : cases)
    {
        auto* notification = addNotification (model, "Link", "info", c.url);
        view::NotificationElement card (*notification);
        EXPECT_EQ (card.getLinkButton() != nullptr, c.shown) << c.url;
    }

    std::vector<juce::StringArray> started;
    // Takes the place of real launches for the rest of the test and records their arguments, so no
    // browser opens. It writes into started, which therefore has to be declared first.
    platform::Launcher::ScopedOverride capture ([&] (const juce::StringArray& args) { started.push_back (args); return true; });
    view::NotificationElement card (*addNotification (model, "Open", "info", "https://example.com/news"));
    card.setSize (280, 200);
    auto& link = *card.getLinkButton();
    link.mouseDown (mouseEvent (link, centreOf (link)));
    link.mouseUp (mouseEvent (link, centreOf (link)));
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0][started[0].size() - 1], "https://example.com/news");
}

TEST_F (NotificationsFixture, CardTypesPickTheirColourAndUnknownTypesAreInfo)
{
    EXPECT_EQ (view::NotificationElement::typeFromText ("error"), 2);
    EXPECT_EQ (view::NotificationElement::typeFromText ("warning"), 1);
    EXPECT_EQ (view::NotificationElement::typeFromText ("info"), 0);
    // The match is case sensitive, so Error falls back to 0 just as an unknown word does.
    EXPECT_EQ (view::NotificationElement::typeFromText ("Error"), 0);
    EXPECT_EQ (view::NotificationElement::typeFromText ("surprise"), 0);

    view::NotificationElement odd (*addNotification (model, "Odd", "surprise"));
    EXPECT_EQ (odd.getTypeColour(), view::NotificationElement::colourForType (0));
    EXPECT_NEAR (view::NotificationElement::colourForType (2).getBrightness(), 0.3f, 0.01f);
    EXPECT_NE (view::NotificationElement::colourForType (1), view::NotificationElement::colourForType (2));
}

TEST_F (NotificationsFixture, ButtonCountsBadgesAndTogglesThePanelValue)
{
    view::NotificationButton button (model, showPanel);
    stage.addAndMakeVisible (button);
    button.setBounds (0, 0, 28, 28);
    EXPECT_EQ (button.getCount(), 0);
    EXPECT_EQ (button.getIconButton().getFillColours()[0], juce::Colour (view::style::colours::outline::normal));

    for (int i = 0; i < 150; ++i)
        addNotification (model, "N" + juce::String (i));
    // The count stays exact at 150 while the badge text stops at 99.
    EXPECT_EQ (button.getCount(), 150);
    EXPECT_EQ (view::NotificationButton::badgeText (150), "99");
    EXPECT_EQ (view::NotificationButton::badgeText (7), "7");
    EXPECT_EQ (button.getIconButton().getFillColours()[0], juce::Colour (view::style::colours::text::primary));

    model.removeChildGroup (0, nullptr);
    EXPECT_EQ (button.getCount(), 149);

    // The binding runs both ways: a click sets the shared value, and a change of the value from
    // elsewhere switches the icon's toggle off again.
    auto& icon = button.getIconButton();
    icon.mouseDown (mouseEvent (icon, centreOf (icon)));
    icon.mouseUp (mouseEvent (icon, centreOf (icon)));
    EXPECT_TRUE (static_cast<bool> (showPanel.getValue()));
    showPanel.setValue (false, nullptr);
    EXPECT_FALSE (icon.getToggleState());
}

TEST_F (NotificationsFixture, PanelListsNewestFirstAndAnimatesLaterArrivals)
{
    addNotification (model, "First");
    addNotification (model, "Second");
    auto panel = makePanel();
    ASSERT_EQ (panel->getNumElements(), 2);
    EXPECT_EQ (panel->getElement (0)->getTitleLabel().getText(), "Second");
    EXPECT_TRUE (panel->getListBox().isVisible());
    EXPECT_EQ (panel->getElement (0)->getAlpha(), 1.0f);

    addNotification (model, "Third", "warning", "https://example.com");
    auto* third = panel->getElement (0);
    ASSERT_EQ (third->getTitleLabel().getText(), "Third");
    // A late arrival first grows to its natural height and then fades in. The steps below fit 0.1
    // seconds of growth, half done after 0.05, and then a fade of 0.2 seconds: at 0.15 in total
    // the fade is 0.05 in, an alpha of 0.25. At 0.35 both are over.
    const auto full = third->getNaturalHeight();
    EXPECT_GT (full, 60);
    EXPECT_EQ (third->getHeight(), 0);
    EXPECT_EQ (third->getAlpha(), 0.0f);

    stage.step (0.05f);
    EXPECT_NEAR (third->getHeight(), full / 2, 1);
    stage.step (0.1f);
    EXPECT_EQ (third->getHeight(), full);
    EXPECT_NEAR (third->getAlpha(), 0.25f, 0.01f);
    stage.step (0.2f);
    EXPECT_EQ (third->getAlpha(), 1.0f);
    EXPECT_EQ (panel->getElement (1)->getY(), full);
    // Waits rather than checks once, as finished tweens need not be dropped within the step that
    // ends them.
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return panel->getNumTweens() == 0; }));

    const auto image = quarn_test::renderComponent (*panel, view::NotificationPanel::panelWidth, 400);
    bar_test::saveSnapshot (image, "notification_panel");
    EXPECT_EQ (image.getPixelAt (2, 200), juce::Colour (view::style::colours::panel::body));
}

TEST_F (NotificationsFixture, DismissingRemovesTheNotificationWithoutAnUndoStep)
{
    addNotification (model, "Only");
    view::NotificationButton button (model, showPanel);
    auto panel = makePanel();
    auto* card = panel->getElement (0);
    ASSERT_NE (card, nullptr);

    auto& dismiss = card->getDismissButton();
    dismiss.mouseDown (mouseEvent (dismiss, centreOf (dismiss)));
    dismiss.mouseUp (mouseEvent (dismiss, centreOf (dismiss)));
    // The notification leaves the model at once, while its card stays in the panel until the
    // leaving animation ends.
    EXPECT_EQ (model.getNumChildGroups(), 0);
    EXPECT_EQ (button.getCount(), 0);
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (undoManager.getNumTransactions(), 0);
    EXPECT_EQ (panel->getNumElements(), 1);

    // A second request for a card that is already leaving must do no harm. The alpha of 0.5 after
    // 0.1 seconds fits a fade of 0.2; at 0.25 the card is hidden, and by 0.35 the panel has let it
    // go, so the pointer must not be used from there on.
    panel->dismissElement (card);
    stage.step (0.1f);
    EXPECT_NEAR (card->getAlpha(), 0.5f, 0.01f);
    stage.step (0.15f);
    EXPECT_FALSE (card->isVisible());
    stage.step (0.1f);
    EXPECT_EQ (panel->getNumElements(), 0);
    EXPECT_FALSE (panel->getListBox().isVisible());

    const auto image = quarn_test::renderComponent (*panel, view::NotificationPanel::panelWidth, 300);
    bar_test::saveSnapshot (image, "notification_panel_empty");
    EXPECT_EQ (image.getPixelAt (2, 150), juce::Colour (view::style::colours::panel::body));
    bool textDrawn = false;
    // Looks along one row for any pixel that differs from the body colour, since the exact place
    // of the glyphs depends on the font.
    for (int x = 100; x < 200; ++x)
        textDrawn = textDrawn || image.getPixelAt (x, 160) != juce::Colour (view::style::colours::panel::body);
    EXPECT_TRUE (textDrawn);
}

TEST_F (NotificationsFixture, RemovalsMadeElsewhereLetTheCardGoOnce)
{
    addNotification (model, "Kept");
    addNotification (model, "Removed elsewhere");
    auto panel = makePanel();
    // The model keeps the order of arrival and the panel shows the reverse, so index 1 in the
    // model is element 0 in the panel. That card is still listed while it leaves.
    model.removeChildGroup (1, nullptr);
    EXPECT_EQ (model.getNumChildGroups(), 1);

    // A dismissal of the leaving card must not remove a second notification.
    panel->dismissElement (panel->getElement (0));
    stage.finishAnimations();
    EXPECT_EQ (model.getNumChildGroups(), 1);
    ASSERT_EQ (panel->getNumElements(), 1);
    EXPECT_EQ (panel->getElement (0)->getTitleLabel().getText(), "Kept");

    showPanel.setValue (true, nullptr);
    auto& close = *panel->getHeader().getCloseButton();
    close.mouseDown (mouseEvent (close, centreOf (close)));
    close.mouseUp (mouseEvent (close, centreOf (close)));
    EXPECT_FALSE (static_cast<bool> (showPanel.getValue()));
}

TEST_F (NotificationsFixture, DismissingOneCardLeavesTheArrivalOfAnotherRunning)
{
    addNotification (model, "Old");
    auto panel = makePanel();
    addNotification (model, "New");
    auto* arriving = panel->getElement (0);
    auto* old = panel->getElement (1);
    // Stops the arrival halfway through its growth, so that the dismissal falls in the middle of
    // it. If dismissing one card ended the tweens of all, the new one would stay half high and
    // transparent.
    stage.step (0.05f);

    panel->dismissElement (old);
    stage.finishAnimations();
    ASSERT_EQ (panel->getNumElements(), 1);
    EXPECT_EQ (panel->getElement (0), arriving);
    EXPECT_EQ (arriving->getAlpha(), 1.0f);
    EXPECT_EQ (arriving->getHeight(), arriving->getNaturalHeight());
    EXPECT_EQ (model.getNumChildGroups(), 1);
}
