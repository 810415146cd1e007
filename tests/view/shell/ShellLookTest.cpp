/*
 * Builds real views, either the whole root view or one view alone, and checks their look by
 * comparing bounds, text widths and pixels of rendered images. For a button that animates, the
 * toggle is set first, settleAnimations then runs the tweens to their end, and only then is the
 * image taken, since an earlier one could show a colour in between. Several tests also write their
 * image as a PNG. The font test replaces the process-wide default look-and-feel, so the views it
 * covers are built after that change and destroyed before it is undone.
 */
#include "RootViewFixture.h"

#include "view/toolkit/ToolkitTestHelpers.h"

#include "model/online/NotificationsModel.h"
#include "view/BottomBar.h"
#include "view/NotificationElement.h"
#include "view/SettingsView.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/TopBar.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/QuarnKnob.h"
#include "view/toolkit/ToastNotificationDisplay.h"
#include "view/toolkit/TooltipDisplay.h"
#include "view/toolkit/TweenUpdater.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Panel = view::MainContentComponent::Panel;

/** Pictures a person looks at go beside the test program. */
void writeShellPicture (const juce::Image& image, const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // A file stream opens an existing file at its end, so without this a second run would append
    // its PNG after the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // A failed ASSERT returns from this helper only, which is why it must return void; the calling
    // test carries on.
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    std::cout << "[ picture  ] " << file.getFullPathName() << std::endl;
}

// At scale 1.0 one pixel is one unit of the component, so tests can use component coordinates to
// look up pixels in the image.
juce::Image renderChild (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Steps the animations of the component's view to their end, as time passing would. */
void settleAnimations (juce::Component& component)
{
    // The search goes up through the parents, so the component must already sit in a view that has
    // an updater.
    auto* updater = view::TweenUpdater::findInParents (&component);
    ASSERT_NE (updater, nullptr);
    // Twenty steps of 0.05 add up to 1 second, well past the style's slow transition time of 0.3.
    for (int step = 0; step < 20; ++step)
        updater->step (0.05f);
}

// Compares perceived brightness from 0 to 1 and ignores hue and alpha: two different colours of
// equal brightness count as the same.
float brightnessDifference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getPerceivedBrightness() - b.getPerceivedBrightness());
}

/** The leftmost column inside the rows of the area whose pixels differ from the area's
    left edge: where the drawn text starts. -1 when the area holds nothing. */
int leftmostInk (const juce::Image& image, juce::Rectangle<int> area)
{
    // Columns form the outer loop, so the first hit is the leftmost one. Each row is compared with
    // its own left pixel, so a background that changes from row to row is not taken for ink. The
    // area's first column must therefore be free of text.
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (brightnessDifference (image.getPixelAt (x, y), image.getPixelAt (area.getX(), y)) > 0.25f)
                return x;
    // An empty area also ends here, as neither loop runs.
    return -1;
}

/** Records every typeface that views ask the look-and-feel for by name and that is not one
    of the program's own. */
struct FontRecorder final : public juce::LookAndFeel_V4
{
    // The base class still picks the typeface and its answer is passed on unchanged, so recording
    // does not alter what is drawn.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        auto typeface = juce::LookAndFeel_V4::getTypefaceForFont (font);
        const auto name = typeface != nullptr ? typeface->getName() : juce::String ("none");
        // The name checked is that of the typeface found, not the one asked for: a missing font is
        // quietly replaced by another, and only the result shows that.
        if (! view::Style::getInstance()->getEmbeddedFontNames().contains (name))
            foreign.addIfNotAlreadyThere ("'" + font.getTypefaceName() + "' drawn as '" + name + "'");
        return typeface;
    }

    // One entry for each pair of requested and drawn name, however often the views ask for it.
    juce::StringArray foreign;
};
} // namespace

TEST (ShellLook, TheTitleFitsTheTopBar)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    // The cast gives null both for a missing panel and for one of another type, so the assertion
    // covers both.
    auto* topBar = dynamic_cast<view::TopBar*> (root->findPanel (Panel::topBar));
    ASSERT_NE (topBar, nullptr);

    const auto title = topBar->getTitle().getBoundsInParent();
    EXPECT_TRUE (topBar->getLocalBounds().contains (title)) << title.toString() << " in " << topBar->getLocalBounds().toString();
    // Halving an odd width drops half a pixel, hence the tolerance of 1.
    EXPECT_NEAR (title.getCentreX(), topBar->getWidth() / 2, 1);

    writeShellPicture (renderChild (*topBar), "top_bar");
}

TEST (ShellLook, TheSequencerCaptionIsShownWholeOnItsHighlight)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    auto* topBar = dynamic_cast<view::TopBar*> (root->findPanel (Panel::topBar));
    ASSERT_NE (topBar, nullptr);
    auto& button = topBar->getSequencerButton();
    ASSERT_EQ (button.getText(), "Sequencer");

    button.setToggleState (true, false, nullptr);
    settleAnimations (button);
    const auto image = renderChild (button);

    // The caption's last letter lies inside the button, with a column of plain highlight after it.
    // Only the caption's rows: the pill's own edge lies above and below them.
    const auto ink = [&] (int x)
    {
        // Only the middle third is scanned: in an image 30 high, rows 10 to 19.
        for (int y = image.getHeight() / 3; y < image.getHeight() * 2 / 3; ++y)
            if (brightnessDifference (image.getPixelAt (x, y), button.getCurrentFill()) > 0.3f)
                return true;
        return false;
    };
    // Walks left from the last column until one holds ink; the check against 0 keeps the index
    // inside the image.
    auto lastInk = image.getWidth() - 1;
    while (lastInk > 0 && ! ink (lastInk))
        --lastInk;
    // At least three plain columns must remain: in an image 100 wide the last ink may be at 96,
    // leaving 97, 98 and 99.
    EXPECT_LT (lastInk, image.getWidth() - 3) << "the caption runs into the button's edge";
    EXPECT_LE (button.getFont().getStringWidthFloat (button.getText()), (float) button.getWidth());
    writeShellPicture (image, "sequencer_on");
}

TEST (ShellLook, ThePlayStopButtonShowsItsIconInBothStates)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    auto* topBar = dynamic_cast<view::TopBar*> (root->findPanel (Panel::topBar));
    ASSERT_NE (topBar, nullptr);
    auto& button = topBar->getPlayStopButton();

    for (const auto playing : { false, true })
    {
        button.setToggleState (playing, false, nullptr);
        settleAnimations (button);
        const auto image = renderChild (button);
        // The icon covers the button's centre in both states, so a centre pixel that stands out
        // from the fill shows that the icon was drawn.
        const auto centre = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
        const auto fill = button.getCurrentFill();
        EXPECT_GT (brightnessDifference (centre, fill), 0.3f)
            << (playing ? "stop" : "play") << " icon " << centre.toString() << " on " << fill.toString();
        writeShellPicture (image, playing ? "play_stop_playing" : "play_stop_stopped");
    }
}

TEST (ShellLook, TheBottomBarFitsTheGainValueBesideItsDialAndEveryLayoutName)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    auto* bottomBar = dynamic_cast<view::BottomBar*> (root->findPanel (Panel::bottomBar));
    ASSERT_NE (bottomBar, nullptr);

    auto& knob = bottomBar->getGainKnob();
    const auto caption = knob.getCaptionArea();
    EXPECT_FALSE (caption.intersects (knob.getDialArea())) << caption.toString() << " / " << knob.getDialArea().toString();
    EXPECT_LE (knob.getBoundsInParent().getBottom(), bottomBar->getHeight());
    // Sent synchronously, so the listeners have run before the displayed text is read on the next
    // line.
    knob.getSlider().setValue (0.5, juce::sendNotificationSync);
    const auto shown = knob.getDisplayedText();
    EXPECT_LE (view::style::fonts::panel (16.0f).getStringWidthFloat (shown), (float) caption.getWidth())
        << shown;
    EXPECT_GT (knob.getX(), bottomBar->getRootNoteSelector().getRight());

    auto& layouts = bottomBar->getLayoutSelector();
    // Takes off a square as wide as the selector is high, and 10 more: a selector of 200 x 28
    // would leave 162 for the names.
    const auto room = layouts.getWidth() - layouts.getHeight() - 10;
    for (const auto& item : layouts.getItems())
        EXPECT_LE (layouts.getFont().getStringWidthFloat (item.text), (float) room) << item.text;
    EXPECT_GT (bottomBar->getRootNoteSelector().getX(), layouts.getRight());

    writeShellPicture (renderChild (*bottomBar), "bottom_bar_gain_shown");
}

TEST (ShellLook, TheSettingsCloseButtonLooksTheSameAfterEveryClose)
{
    // The panel keeps working with this value through a pointer, so the value is declared first
    // and outlives it.
    data::DataValue visible { "show_settings_panel", true, 1 };
    view::SettingsView panel ("Settings", &visible);
    auto* close = panel.getCloseButton();
    ASSERT_NE (close, nullptr);
    EXPECT_FALSE (close->isToggleable());

    // A button that flipped at each press would be on after the first close and off after the
    // second, so the state is checked in both rounds.
    for (int closing = 0; closing < 2; ++closing)
    {
        visible.setValue (true, nullptr);
        close->pressFromCaption();
        EXPECT_FALSE (static_cast<bool> (visible.getValue()));
        EXPECT_FALSE (close->getToggleState()) << "closing " << closing;
    }
}

TEST (ShellLook, ACountdownHasARowOfItsOwnUnderTheMessage)
{
    toolkit_test::Stage stage;
    struct Host final : public juce::Component, public view::ConfirmationDialogOwner
    {
        // The host is both the component and the dialog's owner, so it attaches the dialog to
        // itself.
        Host() { attachTo (this); }
    } host;
    stage.addAndMakeVisible (host);
    host.setBounds (0, 0, 1000, 700);
    stage.setBounds (0, 0, 1000, 700);

    auto& dialog = host.getDialog();
    // The message has a line break, so the countdown has to clear two lines of text and not just
    // one.
    dialog.show ({ "Keep these settings?", "The display changed.\nKeep it?", view::ConfirmationDialog::okButtons(), 9000 },
                 [] (int) {});
    stage.finishAnimations();

    const auto message = dialog.getMessageArea();
    const auto countdown = dialog.getCountdownArea();
    EXPECT_FALSE (message.intersects (countdown)) << message.toString() << " / " << countdown.toString();
    EXPECT_TRUE (dialog.getBox().contains (countdown));
    // A button may touch the countdown's bottom edge but not reach above it.
    for (int i = 0; i < dialog.getNumButtons(); ++i)
        EXPECT_GE (dialog.getButton (i)->getY(), countdown.getBottom());

    writeShellPicture (renderChild (host), "confirmation_countdown");
}

TEST (ShellLook, ANotificationsMessageStartsUnderItsTitle)
{
    model::NotificationModel notification;
    // Title and message hold the same word because letters differ in the blank space on their
    // left; with different first letters the ink could start at different columns even when the
    // labels line up.
    notification.title.setValue ("Hello", nullptr);
    notification.messageText.setValue ("Hello", nullptr);
    notification.type.setValue ("info", nullptr);
    view::NotificationElement element (notification);
    element.setSize (300, 120);
    element.resized();

    const auto picture = renderChild (element);
    const auto title = leftmostInk (picture, element.getTitleLabel().getBounds());
    const auto message = leftmostInk (picture, element.getMessageEditor().getBounds());
    // Without these two checks, a title and a message that were both missing would give -1 twice
    // and pass as aligned.
    ASSERT_GE (title, 0);
    ASSERT_GE (message, 0);
    EXPECT_NEAR (message, title, 1);
    writeShellPicture (picture, "notification_card");
}

TEST (ShellLook, TheRootViewsTooltipsUseTheTooltipLook)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    const juce::Point<float> inside (10.0f, 10.0f);
    // The move is handed straight to the tooltip display, so the test does not depend on where the
    // real mouse is.
    root->getTooltips().mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), inside, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                     root.get(), root.get(), juce::Time::getCurrentTime(), inside, juce::Time::getCurrentTime(), 1, false));
    ASSERT_NE (root->getTooltipWindow(), nullptr);
    EXPECT_NE (dynamic_cast<view::LookAndFeel_ToolTip*> (&root->getTooltipWindow()->getLookAndFeel()), nullptr);
}

TEST (ShellLook, NoViewAsksForAFontTheProgramDoesNotEmbed)
{
    // Declared outside the block below, so it outlives the views that use it and can be read once
    // they are gone.
    FontRecorder recorder;
    juce::LookAndFeel::setDefaultLookAndFeel (&recorder);
    // Typefaces cached by earlier tests would be served without asking the recorder, and a foreign
    // font could go unnoticed.
    juce::Typeface::clearTypefaceCache();
    {
        quarn_test::RootViewModels models;
        const auto root = models.makeRootView();
        models.application->showSettingsPanel.setValue (true, nullptr);
        models.host.settle();
        quarn_test::renderComponent (models.host, 1200, 750);

        view::ToastNotificationDisplay toasts;
        toasts.setBounds (0, 0, 600, 400);
        toasts.showNotification (0, "Saved.");
        toasts.step (1.0f);
        quarn_test::renderComponent (toasts, 600, 400);

        model::NotificationModel notification;
        notification.title.setValue ("News", nullptr);
        notification.messageText.setValue ("A new kit", nullptr);
        view::NotificationElement element (notification);
        element.setSize (300, 120);
        quarn_test::renderComponent (element, 300, 120);
    }
    // Null brings back the library's own default. This has to happen before the recorder is
    // destroyed, and the cache is emptied again so that later tests look up their typefaces
    // afresh.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    EXPECT_TRUE (recorder.foreign.isEmpty()) << recorder.foreign.joinIntoString ("\n");
}
