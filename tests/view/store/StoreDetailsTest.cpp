/*
 * Checks a store details panel by building it from item metadata trees and generated pictures,
 * then reading back its bounds, texts, colours and visibility. Each test fills an Item for the
 * Store or Installed source, constructs the panel with a manager, and queries the child
 * components. Thumbnail decoding and the close callback finish through the message loop, so the
 * tests pump messages before checking those results. The last test also writes pictures of both
 * tabs.
 */
#include "StoreFixture.h"

#include "view/store/ExpansionItemDetails.h"

namespace
{
using namespace store_view_test;
using Details = view::ExpansionItemDetails;

TEST (StoreDetails, LayoutOfASquareAndAWideThumbnail)
{
    model::ExpansionManagerModel manager;
    Item item;
    item.setTree (metadata ("A", 10000, true, { "Ann" }, pictureBytes (300, 300, juce::Colours::red, true)), Item::Store);
    Details details (manager, item, Item::Store);
    // Decoding ends after the constructor returns, so bounds read before this wait could still be
    // those of the placeholder. ASSERT stops the test on a timeout instead of letting the layout
    // checks below fail one by one.
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! details.isDecodingThumbnail(); }));
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 560, 560), details.getLocalBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 200, 200), details.getThumbnail().getBounds());
    // The title starts 10 px right of the thumbnail and takes the remaining width: 200 + 10 = 210,
    // and 560 - 210 = 350.
    EXPECT_EQ (juce::Rectangle<int> (210, 75, 350, 30), details.getTitleLabel().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (240, 105, 320, 20), details.getAuthorsLabel().getBounds());
    EXPECT_EQ (206, details.getInfoTab().getY());
    EXPECT_EQ (juce::Rectangle<int> (20, 522, 520, 28), details.getMainControls().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (20, 236, 520, 276), details.getInfoText().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 6, 50, 16), details.getPremiumBadge()->getBounds());
    EXPECT_EQ ("Ann", details.getAuthorsLabel().getText());

    Item wide;
    wide.setTree (metadata ("B", 10000, false, {}, pictureBytes (400, 200, juce::Colours::red)), Item::Store);
    Details wideDetails (manager, wide, Item::Store);
    // This must be read before messages are pumped, since the decoded picture then widens the area
    // from 200 to 400 px and moves the title to 410.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 200, 200), wideDetails.getThumbnail().getBounds()) << "the square placeholder first";
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! wideDetails.isDecodingThumbnail(); }));
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 400, 200), wideDetails.getThumbnail().getBounds());
    EXPECT_EQ (410, wideDetails.getTitleLabel().getX());
    // The premium flag is false here, so the panel has no badge object at all, and callers must
    // check the pointer. The empty author list gives "unknown" instead of a blank label.
    EXPECT_EQ (nullptr, wideDetails.getPremiumBadge());
    EXPECT_EQ ("unknown", wideDetails.getAuthorsLabel().getText());
}

TEST (StoreDetails, HeaderColourFromTheThumbnail)
{
    const auto solid = [] (int side, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, side, side, true);
        image.clear (image.getBounds(), colour);
        return image;
    };
    // The result keeps the hue but is darker and duller: for pure red, brightness falls to 153 /
    // 255 = 0.6 and saturation to (153 - 92) / 153, about 0.4. The tolerance of 1 absorbs
    // rounding.
    const auto red = Details::sampleHeaderColour (solid (300, juce::Colour (0xffff0000)));
    EXPECT_EQ (255, red.getAlpha());
    EXPECT_NEAR (153, red.getRed(), 1);
    EXPECT_NEAR (92, red.getGreen(), 1);
    EXPECT_NEAR (92, red.getBlue(), 1);
    EXPECT_EQ (juce::Colour (0xff000000), Details::sampleHeaderColour (solid (300, juce::Colours::black)));
    // A transparent result means that no colour could be sampled; the panel below must replace it
    // with its default.
    EXPECT_TRUE (Details::sampleHeaderColour (solid (59, juce::Colours::red)).isTransparent());

    // A thumbnail too small to sample still gets an opaque header.
    model::ExpansionManagerModel manager;
    Item item;
    item.setTree (metadata ("A", 10000, false, {}, pictureBytes (40, 40, juce::Colours::red)), Item::Store);
    Details details (manager, item, Item::Store);
    ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! details.isDecodingThumbnail(); }));
    EXPECT_EQ (Details::defaultHeaderColour(), details.getHeaderColour());
    EXPECT_TRUE (details.getHeaderColour().isOpaque());
    const auto image = quarn_test::renderComponent (details, 560, 560);
    // Reading a rendered pixel shows that the fallback is really painted, not just returned by the
    // getter.
    EXPECT_EQ (Details::defaultHeaderColour(), image.getPixelAt (300, 20));
}

TEST (StoreDetails, TabsHistoryAndEscapedDescription)
{
    model::ExpansionManagerModel manager;
    Item item;
    auto tree = metadata ("A", 10000);
    tree.setProperty ("description", "<a href=\"file:///etc\">Click</a>", nullptr);
    item.setTree (tree, Item::Store);
    DialogStage stage;
    Details details (manager, item, Item::Store);
    stage.addAndMakeVisible (details);

    EXPECT_TRUE (details.getInfoText().isVisible());
    EXPECT_FALSE (details.getVersionsText().isVisible());
    // Markup in a description is shown as literal text: the anchor yields no link, and its opening
    // bracket reaches the editor as an entity.
    EXPECT_TRUE (details.getInfoText().getLinks().empty());
    EXPECT_TRUE (details.getInfoText().getEditor().getText().contains ("&lt;a href"));
    EXPECT_EQ ("<p>No version history available.</p>", details.getVersionsHtml());

    click (details.getVersionsTab());
    EXPECT_FALSE (details.getInfoText().isVisible());
    EXPECT_TRUE (details.getVersionsText().isVisible());
    EXPECT_TRUE (details.getVersionsTab().isSelected());
    EXPECT_FALSE (details.getInfoTab().isSelected());
    click (details.getInfoTab());
    EXPECT_TRUE (details.getInfoText().isVisible());
    EXPECT_FALSE (details.getVersionsTab().isSelected());
    stage.removeChildComponent (&details);
}

TEST (StoreDetails, UpdateSplitsTheControlsRowAndCloseIsPosted)
{
    model::ExpansionManagerModel manager;
    Item item;
    item.setTree (metadata ("A", 10000), Item::Installed);
    item.setTree (metadata ("A", 10100), Item::Store);
    // The item holds one tree per source, 10000 installed and 10100 in the store. The update state
    // is refreshed before the panel is built, so the constructor can lay out both control groups.
    item.refreshUpdateAvailable();
    auto details = std::make_unique<Details> (manager, item, Item::Installed);
    EXPECT_TRUE (details->getUpdateControls().isVisible());
    // The 520 px row is halved around a 40 px gap: (520 - 40) / 2 = 240, so the second group
    // starts at 20 + 240 + 40 = 300.
    EXPECT_EQ (juce::Rectangle<int> (20, 522, 240, 28), details->getUpdateControls().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (300, 522, 240, 28), details->getMainControls().getBounds());

    int closes = 0;
    details->onClose = [&] { ++closes; };
    click (details->getCloseButton());
    // The click only queues the close. An owner can therefore delete the panel in onClose without
    // the button's click handler still running.
    EXPECT_EQ (0, closes);
    quarn_test::pumpMessages (50);
    EXPECT_EQ (1, closes);

    // A close posted just before the panel goes does nothing.
    quarn_test::pumpMessages (400);
    click (details->getCloseButton());
    // The panel must go before the next pump; pumping first would deliver the queued close and
    // raise the count to 2.
    details.reset();
    quarn_test::pumpMessages (50);
    EXPECT_EQ (1, closes);
}

TEST (StorePictures, DetailsOnBothTabs)
{
    model::ExpansionManagerModel manager;
    Item item;
    auto tree = metadata ("A", 10100, true, { "Ann", "Bo" }, pictureBytes (300, 300, juce::Colour (0xffcc3333), true));
    tree.setProperty ("description", "Twelve acoustic kits recorded in a wooden room.\n\nEach kit has three velocity layers.", nullptr);
    juce::ValueTree history ("version_history");
    history.appendChild (juce::ValueTree ("entry").setProperty ("version", 10000, nullptr).setProperty ("timestamp", 1700000000, nullptr)
                             .setProperty ("description", "First release", nullptr), nullptr);
    // This entry has no timestamp, so the history is also rendered with a missing date.
    history.appendChild (juce::ValueTree ("entry").setProperty ("version", 10100, nullptr).setProperty ("description", "Two new kits", nullptr),
                         nullptr);
    tree.appendChild (history, nullptr);
    item.setTree (tree, Item::Store);

    DialogStage stage;
    Details details (manager, item, Item::Store);
    stage.addAndMakeVisible (details);
    quarn_test::writePicture (quarn_test::renderComponent (details, 560, 560), "store-details-info");
    click (details.getVersionsTab());
    // The tab change is brought to its end state first, so the picture doesn't catch it halfway.
    stage.finishAnimations();
    const auto versions = quarn_test::renderComponent (details, 560, 560);
    quarn_test::writePicture (versions, "store-details-versions");
    // x = 10 lies in the margin left of the text area, which starts at 20, so glyphs can't disturb
    // this background check.
    EXPECT_EQ (juce::Colour (0xff292a2c), versions.getPixelAt (10, 400));
    stage.removeChildComponent (&details);
}
} // namespace
