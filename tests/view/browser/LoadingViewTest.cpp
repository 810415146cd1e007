/*
 * Drives two small views of the browser through changes of model values and checks what they show
 * after each one. The loading view follows contentState; the strip for additional folders follows
 * the count of running reads together with the end of a wait. The tests call tick() and
 * waitEnded() themselves, so no step depends on real time. Each test ends with snapshots that
 * compare a pixel of the bar with one outside it.
 */
#include "BrowserFixture.h"

#include "view/browser/BrowserLoadingView.h"

using browser_test::BrowserModels;

TEST (BrowserLoadingView, FollowsTheContentStateAndKeepsItsAnimationAcrossScanSteps)
{
    BrowserModels models;
    models.browser->contentState.setValue (5, nullptr);
    view::BrowserLoadingView loading (*models.browser);
    loading.setSize (300, 600);
    EXPECT_TRUE (loading.isVisible());
    EXPECT_EQ (loading.getStatusText(), "Loading...");

    struct Step
    {
        int state;
        const char* text;
        bool visible;
    };
    // The order matters, as each row starts from the state the row before it left. States 7 and 1
    // hide the view and set the progress to zero; the last row shows that scanning can start
    // afresh after that.
    const Step steps[] = { { 3, "Scanning files... ", true }, { 4, "Scanning files... ", true }, { 8, "Scanning files... ", true },
                           { -1, "Scanning files... ", true }, { 6, "Saving...", true },           { 7, "", false },
                           { 1, "", false },                   { 3, "Scanning files... ", true } };
    for (const auto& step : steps)
    {
        if (loading.isVisible())
            loading.tick();
        // Read after the tick and before the state changes, so a restart of the animation would
        // show as a different number. When the view was hidden there was no tick and the value is
        // zero, which skips the comparison below.
        const auto before = loading.getProgress();
        models.browser->contentState.setValue (step.state, nullptr);
        EXPECT_EQ (loading.getStatusText(), step.text) << step.state;
        EXPECT_EQ (loading.isVisible(), step.visible) << step.state;
        if (step.visible && before > 0.0f)
        {
            EXPECT_FLOAT_EQ (loading.getProgress(), before) << step.state;
        }
        if (! step.visible)
        {
            EXPECT_EQ (loading.getProgress(), 0.0f) << step.state;
        }
    }
    // A margin of 16 on both sides leaves 300 - 2 * 16 = 268 for the bar.
    EXPECT_EQ (loading.getBarBounds(), juce::Rectangle<int> (16, 202, 268, 5));

    loading.tick();
    auto picture = loading.createComponentSnapshot (loading.getLocalBounds(), true, 1.0f);
    quarn_test::writePicture (picture, "browser-loading");
    EXPECT_NE (picture.getPixelAt (150, 204), picture.getPixelAt (150, 100));

    // At 30 wide the two margins of 16 leave no room for a bar, so the pixel must have the plain
    // background colour.
    loading.setSize (30, 600);
    picture = loading.createComponentSnapshot (loading.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (picture.getPixelAt (15, 204), juce::Colour (0xff292a2c));
}

TEST (AdditionalFoldersReadingView, ShowsOnlyReadsThatLastHalfASecondAndHidesWithTheLast)
{
    BrowserModels models;
    view::AdditionalFoldersReadingView strip (*models.browser);
    strip.setSize (300, view::AdditionalFoldersReadingView::preferredHeight);
    auto& reads = models.browser->additionalFolderReads;

    struct Step
    {
        const char* what;
        int reads;
        bool waitEnds;
        bool visible;
    };
    const Step steps[] = { { "a read starts", 1, false, false },
                           { "it ends within half a second", 0, true, false },
                           { "a read starts again", 1, false, false },
                           { "a second one joins it", 2, false, false },
                           { "half a second passes", 2, true, true },
                           { "one ends", 1, false, true },
                           { "the last ends", 0, false, false },
                           { "a late wait ends after all ended", 0, true, false } };
    for (const auto& step : steps)
    {
        // The count is set before the wait ends, so waitEnded() judges the new count: with 0 reads
        // it must not show the strip.
        reads.setValue (step.reads, nullptr);
        if (step.waitEnds)
            strip.waitEnded();
        EXPECT_EQ (strip.isVisible(), step.visible) << step.what;
        EXPECT_EQ (strip.isActive(), step.visible) << step.what;
        EXPECT_EQ (strip.isWaitingToShow(), step.reads > 0 && ! step.visible) << step.what;
    }

    // The table ends with no reads and a hidden strip, so the picture needs a new read whose wait
    // has ended.
    reads.setValue (1, nullptr);
    strip.waitEnded();
    strip.tick();
    const auto picture = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    quarn_test::writePicture (picture, "browser-reading-additional-folders");
    const auto bar = strip.getBarBounds();
    EXPECT_NE (picture.getPixelAt (bar.getCentreX(), bar.getCentreY()), picture.getPixelAt (bar.getCentreX(), bar.getBottom() + 1));
}
