#include "support/TestHelpers.h"
#include "ToolkitTestHelpers.h"
#include "view/toolkit/MultiFileList.h"

#include <gtest/gtest.h>

namespace
{
struct MultiFileListFixture : public ::testing::Test
{
    MultiFileListFixture()
    {
        stage.addAndMakeVisible (list);
        list.setBounds (0, 0, 380, 300);
        list.addOnFilesChanged (handles, [this] (std::vector<juce::File>& f) { published.push_back (f.size()); }, this);
    }

    juce::File folder (const juce::String& name) const
    {
        const auto f = temp.getChildFile (name);
        f.createDirectory();
        return f;
    }

    void select (std::initializer_list<int> rows)
    {
        list.deselectAll();
        for (auto r : rows)
            list.getListBox().selectRow (r, false, false);
    }

    quarn_test::TemporaryFolder temp;
    toolkit_test::Stage stage;
    view::MultiFileList list { {} };
    data::CallbackHandles handles;
    std::vector<size_t> published;
};
} // namespace

TEST_F (MultiFileListFixture, TheTextItWritesReadsBackExactly)
{
    const std::vector<juce::File> folders { folder ("Plain"), folder ("With space"), folder ("Semi;colon") };
    list.addFiles (folders, false);
    const auto text = list.getFilesAsString();

    view::MultiFileList other { {} };
    other.setFilesFromString (text);
    ASSERT_EQ (other.getFiles().size(), 3u);
    for (size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ (other.getFiles()[i], folders[i]);
    EXPECT_TRUE (text.startsWith (folders[0].getFullPathName() + ";\""));
    EXPECT_TRUE (published.empty());
}

TEST_F (MultiFileListFixture, NestedAndRepeatedFoldersCollapse)
{
    const auto drums = folder ("Drums");
    const auto kicks = folder ("Drums/Kicks"), snares = folder ("Drums/Snares");
    list.addFiles ({ kicks, snares }, true);
    list.addFiles ({ drums }, true);
    ASSERT_EQ (list.getFiles().size(), 1u);
    EXPECT_EQ (list.getFiles()[0], drums);
    list.addFiles ({ kicks }, true);
    EXPECT_EQ (list.getFiles().size(), 1u);
    EXPECT_EQ (published, (std::vector<size_t> { 2, 1, 1 }));
}

TEST_F (MultiFileListFixture, RemovingKeepsTheOrderAndNotifiesOnce)
{
    std::vector<juce::File> folders;
    for (int i = 0; i < 5; ++i)
        folders.push_back (folder ("F" + juce::String (i)));
    list.addFiles (folders, false);
    select ({ 1, 3 });
    EXPECT_TRUE (list.getRemoveButton().isEnabled());
    list.removeSelectedFiles();
    EXPECT_EQ (list.getFiles(), (std::vector<juce::File> { folders[0], folders[2], folders[4] }));
    EXPECT_EQ (published, (std::vector<size_t> { 3 }));

    list.setReadOnly (true);
    select ({ 0 });
    list.deleteKeyPressed (0);
    EXPECT_EQ (list.getFiles().size(), 3u);
    EXPECT_FALSE (list.getAddButton().isVisible());
}

TEST_F (MultiFileListFixture, AMissingFolderShowsRedAndCanBeRelocated)
{
    const auto gone = folder ("Gone");
    const auto moved = folder ("Moved");
    list.addFiles ({ gone }, false);
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! list.isCheckingFolders(); }));
    EXPECT_EQ (list.getRowText (0), gone.getFullPathName());
    gone.deleteRecursively();

    // The paint shows what the last look found; the list looks again as it is shown.
    list.setVisible (false);
    list.setVisible (true);
    ASSERT_TRUE (quarn_test::pumpUntil ([this] { return ! list.isCheckingFolders(); }));
    EXPECT_EQ (list.getRowText (0), gone.getFullPathName() + " (missing)");
    EXPECT_EQ (list.getRowColour (0, false), juce::Colour (0xfff20000));
    select ({ 0 });
    EXPECT_TRUE (list.getFindButton().isEnabled());

    juce::String asked;
    bool relocated = false;
    list.setRelocateCallbacks ([&asked] (const juce::String& from, const juce::String&) {
        asked = from;
        return true;
    }, [&relocated] { relocated = true; });
    list.relocateSelected (moved);
    EXPECT_EQ (asked, gone.getFullPathName());
    EXPECT_TRUE (relocated);
    EXPECT_EQ (list.getFiles()[0], moved);
    EXPECT_TRUE (published.empty());
}

TEST_F (MultiFileListFixture, OnlyDragsWithAFolderAreAccepted)
{
    const auto f = folder ("Dropped");
    const auto file = temp.getChildFile ("loose.wav");
    file.replaceWithText ("x");
    EXPECT_FALSE (list.isInterestedInFileDrag ({ file.getFullPathName() }));
    EXPECT_TRUE (list.isInterestedInFileDrag ({ file.getFullPathName(), f.getFullPathName() }));
    EXPECT_FALSE (list.isInterestedInFileDrag ({ "relative/folder" }));
    list.filesDropped ({ f.getFullPathName(), "relative/folder" }, 0, 0);
    EXPECT_EQ (list.getFiles(), (std::vector<juce::File> { f }));
    EXPECT_EQ (published, (std::vector<size_t> { 1 }));
}
