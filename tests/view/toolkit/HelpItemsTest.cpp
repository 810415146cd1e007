/*
 * Checks how help items, sub-sections and sections form their file keys, gather components and
 * items, and save a picture of the area they describe. Source hands out a mixed list of items, and
 * Panel is a component that offers a section for itself and its children. The screenshot case
 * nests components inside a Panel and compares the written image and the file that was there
 * before.
 */
#include "support/FileFaults.h"
#include "support/TestHelpers.h"
#include "view/toolkit/HelpSection.h"
#include "view/toolkit/HelpSubSection.h"

#include <gtest/gtest.h>

namespace
{
// Gives two plain items with a sub-section between them, so the takers can be told apart by what
// they keep. The first item points at the zoom member, so the source has to outlive it.
struct Source final : public view::HelpItemSource
{
    std::vector<std::unique_ptr<view::HelpItem_Base>> getHelpItems() override
    {
        std::vector<std::unique_ptr<view::HelpItem_Base>> items;
        items.push_back (std::make_unique<view::HelpItem> ("Zoom", &zoom));
        items.push_back (std::make_unique<view::HelpSubSection> ("Options"));
        items.push_back (std::make_unique<view::HelpItem> ("Pan"));
        return items;
    }

    juce::Component zoom;
};

struct Panel final : public juce::Component, public view::HelpSectionSource
{
    Panel() { setOpaque (true); }

    std::unique_ptr<view::HelpSection> getHelpSection() override
    {
        return std::make_unique<view::HelpSection> ("map", "Map", this);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkred); }
};
} // namespace

TEST (HelpItems, KeysAreLegalLowerCaseFileNamesWithUnderscores)
{
    // Spaces and hyphens become underscores, while colons, slashes and quotes are dropped and the
    // dot stays.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "Map Options", "map_options" },
        { "Drum-Kit: Pads", "drum_kit_pads" },
        { "Zoom", "zoom" },
        { "A/B \"Test\" v1.2", "ab_test_v1.2" },
    };
    for (const auto& [id, key] : cases)
    {
        view::HelpItem item (id);
        EXPECT_EQ (item.getKey(), key) << id;
        EXPECT_EQ (item.getId(), id);
    }
}

TEST (HelpItems, NullComponentsAreDroppedAndSubSectionsCollectTheirItemsComponents)
{
    juce::Component a, b;
    EXPECT_EQ (view::HelpItem ("x", std::vector<juce::Component*> { &a, nullptr, &b }).getComponents(),
               (std::vector<juce::Component*> { &a, &b }));
    EXPECT_TRUE (view::HelpItem ("x", static_cast<juce::Component*> (nullptr)).getComponents().empty());

    view::HelpItem item ("x");
    item.setComponents ({ &a, &b });
    // setComponent replaces the whole list, so a null leaves it empty instead of keeping a and b.
    item.setComponent (nullptr);
    EXPECT_TRUE (item.getComponents().empty());

    view::HelpSubSection sub ("Area");
    sub.setComponents ({ &b });
    sub.addItem (std::make_unique<view::HelpItem> ("one", &a));
    sub.addItem (std::make_unique<view::HelpItem> ("two", &a));
    sub.addItem (nullptr);
    // The sub-section's own component comes first, then those of its items in the order added. The
    // repeated a is kept, and the null item adds nothing.
    EXPECT_EQ (sub.getComponents(), (std::vector<juce::Component*> { &b, &a, &a }));
    EXPECT_EQ (sub.getItems().size(), 2u);
}

TEST (HelpItems, SubSectionsTakeOnlyPlainItemsFromASourceAndSectionsTakeAll)
{
    Source source;
    view::HelpSubSection sub ("Area");
    sub.addItemsFrom (source);
    // Source offers three items, but its "Options" sub-section is left out.
    ASSERT_EQ (sub.getItems().size(), 2u);
    EXPECT_EQ (sub.getItems()[1]->getId(), "Pan");
    // Empty although "Zoom" has a component: items taken from a source do not pass theirs on,
    // unlike those given to addItem.
    EXPECT_TRUE (sub.getComponents().empty());

    view::HelpSection section ("map", "Map", nullptr);
    section.addItem (std::make_unique<view::HelpItem> ("First"));
    section.addItemsFrom (source);
    section.addItem (nullptr);
    // "First" and all three from the source make four, and the null is dropped. "Options" thus
    // stands at index 2.
    ASSERT_EQ (section.getItems().size(), 4u);
    EXPECT_EQ (section.getItems()[2]->getId(), "Options");
}

TEST (HelpItems, TheNearestSourceAmongParentsAnswers)
{
    Panel panel;
    juce::Component middle, child, loose;
    panel.addAndMakeVisible (middle);
    middle.addAndMakeVisible (child);

    const auto section = view::HelpSectionSource::findInParents (&child);
    ASSERT_NE (section, nullptr);
    EXPECT_EQ (section->getId(), "map");
    EXPECT_EQ (section->getComponent(), &panel);
    EXPECT_EQ (view::HelpSectionSource::findInParents (&loose), nullptr);
    EXPECT_EQ (view::HelpSectionSource::findInParents (nullptr), nullptr);
}

TEST (HelpItems, AScreenshotReplacesTheOlderFileOnlyWithACompletePictureOfThePanel)
{
    quarn_test::TemporaryFolder folder;
    Panel panel;
    juce::Component holder, area;
    panel.setBounds (0, 0, 100, 80);
    panel.addAndMakeVisible (holder);
    holder.setBounds (10, 10, 60, 50);
    holder.addAndMakeVisible (area);
    area.setBounds (5, 5, 40, 30);

    view::HelpSection section ("map", "Map", &area);
    const auto file = folder.getChildFile ("map_SCREENSHOT.png");
    // Three letters repeated 10,000 times give the 30,000 bytes expected below, so a partly
    // overwritten file would show.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old", 10000)));

    {
        // A full disk: the older screenshot stays, and the failure is told.
        const quarn_test::ScopedFileSizeLimit fullDisk (16);
        EXPECT_TRUE (section.saveScreenshot (folder.get()).failed());
    }
    EXPECT_EQ (file.getSize(), 30000);

    EXPECT_TRUE (section.saveScreenshot (folder.get()).wasOk());
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 40);
    EXPECT_EQ (image.getHeight(), 30);
    // Neither area nor holder paints anything, so the dark red must come from the panel behind
    // them.
    EXPECT_EQ (image.getPixelAt (20, 15), juce::Colours::darkred);

    // Without a picture to write, the older one stays.
    const auto written = file.getSize();
    // The panel itself has no parent, and a section for it must fail without touching the file.
    view::HelpSection unparented ("map", "Map", &panel);
    EXPECT_TRUE (unparented.saveScreenshot (folder.get()).failed());
    EXPECT_EQ (file.getSize(), written);

    view::HelpSection empty ("map", "Map", nullptr);
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_TRUE (empty.saveScreenshot (folder.get()).failed());
    EXPECT_TRUE (file.existsAsFile());
}

TEST (HelpItems, TheExportFolderIsOnTheDesktop)
{
    const auto folder = view::getHelpExportFolder();
    EXPECT_EQ (folder.getFileName(), "Quarn Help");
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
}
