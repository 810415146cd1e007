/*
 * Checks the rows for sound packs, for the entry that opens the store and for the folder of
 * installed packs, each built outside the tree. Helpers make pack nodes with metadata and PNG data
 * in memory, so no pack files are needed. A pack's thumbnail is decoded away from the message
 * thread, so a test has to pump messages before it can judge the result. Opening a row changes the
 * height it asks for, and the test then applies that height itself, as the tree is not there to do
 * it.
 */
#include "ExplorerFixture.h"

#include "view/browser/TreeItem_Custom.h"
#include "view/browser/TreeItem_Pack.h"

using browser_test::ExplorerFixture;
using browser_test::rowEvent;

namespace
{
// Holds an item and the component it makes. The item is declared first, so it is built before the
// component and outlives it.
template <typename Row>
struct LoosePackRow
{
    LoosePackRow (juce::ValueTree node, view::ContentExplorerView& explorer, int width = 300, int height = 40)
        : item (node, explorer), component (item.createItemComponent())
    {
        component->setBounds (0, 0, width, height);
    }

    Row* operator->() { return dynamic_cast<Row*> (component.get()); }

    view::TreeItem_Custom<Row> item;
    std::unique_ptr<juce::Component> component;
};

// Returns the bytes of a PNG filled with one colour, so a case can set the exact size of the
// picture the row has to decode.
juce::MemoryBlock pngOf (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** An "Expansion" node as the content model builds it from a pack's metadata. */
juce::ValueTree packNode (const juce::String& name, const juce::StringArray& authors, const juce::StringArray& genres,
                          const juce::MemoryBlock& thumbnail, bool downloadable = false)
{
    // Authors are stored under "name" but genres under "value", and the row's info text depends on
    // that difference. An empty thumbnail block adds no image entry at all, which is a different
    // case from an entry with unreadable data.
    juce::ValueTree pack ("Expansion", { { "name", name }, { "downloadable", downloadable } });
    juce::ValueTree metadata ("metadata");
    juce::ValueTree authorList ("author"), genreList ("genres"), images ("images");
    for (const auto& author : authors)
        authorList.appendChild (juce::ValueTree ("entry", { { "name", author } }), nullptr);
    for (const auto& genre : genres)
        genreList.appendChild (juce::ValueTree ("entry", { { "value", genre } }), nullptr);
    if (thumbnail.getSize() > 0)
        images.appendChild (juce::ValueTree ("image", { { "key", "thumbnail" }, { "data", juce::var (thumbnail) } }), nullptr);
    for (auto child : { authorList, genreList, images })
        metadata.appendChild (child, nullptr);
    pack.appendChild (metadata, nullptr);
    return pack;
}
} // namespace

TEST_F (ExplorerFixture, PackRowsShowThumbnailAuthorsAndGenres)
{
    struct Case
    {
        const char* name;
        juce::StringArray authors, genres;
        juce::MemoryBlock thumbnail;
        juce::String info;
        bool hasThumbnail;
    };
    // "Three" has four author entries, one of them empty: the empty one is not counted, so Ann is
    // followed by the two others as "(+2)". "Huge" is a valid PNG of 2049 by 4 that must be
    // refused, and "Junk" holds 12 bytes that are no image; both keep their text and go without a
    // thumbnail.
    const Case cases[] = {
        { "Three", { "Ann", "", "Bo", "Cy" }, { "techno", "house" }, pngOf (64, 64, juce::Colours::orange),
          "Author: Ann (+2)\nGenre: techno/house", true },
        { "Bare", {}, {}, {}, "Author: none\nGenre: none", false },
        { "Huge", { "Ann" }, { "dub" }, pngOf (2049, 4, juce::Colours::red), "Author: Ann\nGenre: dub", false },
        { "Junk", { "Ann" }, { "dub" }, juce::MemoryBlock ("not an image", 12), "Author: Ann\nGenre: dub", false },
    };
    for (const auto& c : cases)
    {
        LoosePackRow<view::TreeItem_Pack> row (packNode (c.name, c.authors, c.genres, c.thumbnail), *explorer);
        EXPECT_EQ (row->getInfoBox().getText(), c.info) << c.name;
        // Must come before the pumping below, which is what lets the decoded result arrive.
        EXPECT_FALSE (row->hasThumbnail()) << "the pack's icon stands until the decode away from the message thread ends";
        ASSERT_TRUE (quarn_test::pumpUntil ([&] { return ! row->isDecodingThumbnail(); }));
        EXPECT_EQ (row->hasThumbnail(), c.hasThumbnail) << c.name;
        EXPECT_EQ (row->getRowHeight(), 40);
        EXPECT_FALSE (row->getInfoBox().isVisible());

        // Opening only changes the height the row reports. The bounds set two lines further on
        // make it lay out: 20 pixels of label and 36 of info give 56, and both start at x = 55,
        // which leaves 300 - 55 = 245.
        row->opennessChanged (true);
        EXPECT_EQ (row->getRowHeight(), 56) << c.name;
        row.component->setBounds (0, 0, 300, 56);
        EXPECT_TRUE (row->getInfoBox().isVisible());
        EXPECT_EQ (row->getInfoBox().getBounds(), juce::Rectangle<int> (55, 20, 245, 36));
        EXPECT_EQ (row->getLabel().getBounds(), juce::Rectangle<int> (55, 0, 245, 20));
        // The file name is fixed, and just one case has a thumbnail, so one picture is written.
        if (c.hasThumbnail)
        {
            quarn_test::writePicture (quarn_test::renderComponent (*row.component, 300, 56), "browser-pack-row-open");
        }
        row->opennessChanged (false);
        EXPECT_EQ (row->getRowHeight(), 40);
    }
    EXPECT_EQ (view::TreeItem_Pack::describeAuthors ({ "A", "B" }), "A (+1)");
}

TEST_F (ExplorerFixture, PackMenusOnlyForInstalledPacksAndTheManagerRowOpensTheStore)
{
    struct Case
    {
        bool downloadable, right;
        size_t menus;
    };
    // A menu needs both a right click and a pack that is not merely downloadable; the second and
    // third cases each take away one of the two.
    const Case cases[] = { { false, true, 1 }, { true, true, 0 }, { false, false, 0 } };
    for (const auto& c : cases)
    {
        menus.clear();
        LoosePackRow<view::TreeItem_Pack> row (packNode ("P", {}, {}, {}, c.downloadable), *explorer);
        row->rowMouseUp (rowEvent (*row.component, c.right));
        EXPECT_EQ (menus.size(), c.menus);
        if (! menus.empty())
        {
            EXPECT_EQ (menuTexts (menus[0].menu).joinIntoString ("|"), "0 Expansion|-|1 Delete|-|2 Show in Explorer");
        }
    }

    LoosePackRow<view::TreeItem_PackExpansionManager> manager (juce::ValueTree ("ExpansionManager"), *explorer);
    // Checked before the click, so that the true value afterwards can only come from it.
    EXPECT_FALSE (static_cast<bool> (models.application->showExpansionBrowser.getValue()));
    manager->rowMouseUp (rowEvent (*manager.component, false, 1, { 150.0f, 20.0f }));
    EXPECT_TRUE (static_cast<bool> (models.application->showExpansionBrowser.getValue())) << "the row's text opens the store";
    quarn_test::writePicture (quarn_test::renderComponent (*manager.component, 300, 40), "browser-pack-manager-row");

    juce::ValueTree root ("PacksInstalledRoot", { { "name", "Packs Installed" } });
    LoosePackRow<view::TreeItem_PacksInstalledRoot> folder (root, *explorer, 300, 22);
    EXPECT_FALSE (folder->getFlash().isRunning());
    // The row was built on the same shared tree node, so adding a child here reaches it as a
    // change. It has to happen after the row exists: packs already there when a row is made are no
    // news and must not flash.
    root.appendChild (packNode ("New", {}, {}, {}), nullptr);
    EXPECT_TRUE (folder->getFlash().isRunning()) << "an installed pack lights the folder up";
    quarn_test::writePicture (quarn_test::renderComponent (*folder.component, 300, 22), "browser-packs-installed-flash");
}
