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
    const Step steps[] = { { 3, "Scanning files... ", true }, { 4, "Scanning files... ", true }, { 8, "Scanning files... ", true },
                           { -1, "Scanning files... ", true }, { 6, "Saving...", true },           { 7, "", false },
                           { 1, "", false },                   { 3, "Scanning files... ", true } };
    for (const auto& step : steps)
    {
        if (loading.isVisible())
            loading.tick();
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
    EXPECT_EQ (loading.getBarBounds(), juce::Rectangle<int> (16, 202, 268, 5));

    loading.tick();
    auto picture = loading.createComponentSnapshot (loading.getLocalBounds(), true, 1.0f);
    quarn_test::writePicture (picture, "browser-loading");
    EXPECT_NE (picture.getPixelAt (150, 204), picture.getPixelAt (150, 100));

    loading.setSize (30, 600);
    picture = loading.createComponentSnapshot (loading.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (picture.getPixelAt (15, 204), juce::Colour (0xff292a2c));
}
