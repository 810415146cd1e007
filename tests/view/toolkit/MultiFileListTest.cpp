/*
 * Tests a list of sample folders: its text form, merging, removal, missing folders, drops, the
 * folder chooser and the question asked before a very large folder is added. The folders are
 * created on disk in a temporary place, because the list looks at what exists. Each files-changed
 * callback adds the new count to published, which shows when a change was announced and when it
 * was silent. Folder checks, the chooser and answers to the dialog finish on later messages, so
 * those tests pump the message loop before they read a result.
 */
#include "support/NativeWindow.h"
#include "support/TestHelpers.h"
#include "ToolkitTestHelpers.h"
#include "DialogStage.h"
#include "model/map/VeryLargeSampleFolder.h"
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
        // Missing parents are created too, so "Drums/Kicks" works as a name.
        f.createDirectory();
        return f;
    }

    void select (std::initializer_list<int> rows)
    {
        list.deselectAll();
        // The last argument keeps rows that are already selected, so the whole set ends up
        // selected together.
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
    // The third name contains the character that separates entries, so writing it without quotes
    // would split it into two when read back.
    const std::vector<juce::File> folders { folder ("Plain"), folder ("With space"), folder ("Semi;colon") };
    list.addFiles (folders, false);
    const auto text = list.getFilesAsString();

    view::MultiFileList other { {} };
    other.setFilesFromString (text);
    ASSERT_EQ (other.getFiles().size(), 3u);
    for (size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ (other.getFiles()[i], folders[i]);
    EXPECT_TRUE (text.startsWith (folders[0].getFullPathName() + ";\""));
    // Passing false to addFiles changes the list without calling the listeners.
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
    // Two folders first, then their parent replaces both, then a folder already covered by the
    // parent adds nothing. That last call is still announced, with the count unchanged.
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
    // Taking out row 1 moves the old row 3 up to 2, so removal must allow for the shift. The right
    // rows are gone, and one callback reports the final count of 3.
    EXPECT_EQ (list.getFiles(), (std::vector<juce::File> { folders[0], folders[2], folders[4] }));
    EXPECT_EQ (published, (std::vector<size_t> { 3 }));

    list.setReadOnly (true);
    select ({ 0 });
    // The row is selected, but a read-only list ignores the delete key.
    list.deleteKeyPressed (0);
    EXPECT_EQ (list.getFiles().size(), 3u);
    EXPECT_FALSE (list.getAddButton().isVisible());
}

TEST_F (MultiFileListFixture, AMissingFolderShowsRedAndCanBeRelocated)
{
    const auto gone = folder ("Gone");
    const auto moved = folder ("Moved");
    list.addFiles ({ gone }, false);
    // The folders are checked in the background. Waiting here makes sure the folder was seen as
    // present before it is deleted.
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
    // The destination is passed in directly, so no chooser opens. The first callback gets the old
    // path and returns true, the entry is replaced in place, and the second callback runs. The
    // files-changed listeners hear nothing.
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
    // One folder among the dragged items is enough; a loose file or a relative path alone is not.
    EXPECT_TRUE (list.isInterestedInFileDrag ({ file.getFullPathName(), f.getFullPathName() }));
    EXPECT_FALSE (list.isInterestedInFileDrag ({ "relative/folder" }));
    // The relative path is skipped, and the whole drop is announced once.
    list.filesDropped ({ f.getFullPathName(), "relative/folder" }, 0, 0);
    EXPECT_EQ (list.getFiles(), (std::vector<juce::File> { f }));
    EXPECT_EQ (published, (std::vector<size_t> { 1 }));
}

namespace
{
/** The folder chooser's dialog box, once it shows. */
juce::FileChooserDialogBox* findChooserBox()
{
    // Searches the desktop's own windows and returns null until a box is showing, so it can serve
    // as the condition of a wait.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            if (box->isShowing())
                return box;
    return nullptr;
}

// Searches depth first and returns the first match, or null. Callers must name the type, since it
// cannot be deduced from a lambda.
template <typename Type>
Type* findChildOf (juce::Component& parent, const std::function<bool (Type&)>& wanted)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && wanted (*found))
            return found;
        if (auto* deeper = findChildOf<Type> (*child, wanted))
            return deeper;
    }
    return nullptr;
}
} // namespace

// A path typed into the chooser's file-name field is the folder added, by Return as by Open;
// before, the chooser's current folder was added instead.
TEST_F (MultiFileListFixture, AFolderTypedIntoTheChooserIsTheOneAdded)
{
    if (! quarn_test::isDisplayAvailable())
        GTEST_SKIP() << "no X display: run under xvfb-run";

    const auto start = folder ("Start");
    const auto typed = folder ("Elsewhere/Typed Samples");
    // The field can take the keyboard focus just in a real window, so the stage is put on the
    // desktop and removed again at the end.
    stage.addToDesktop (0);
    stage.setVisible (true);

    for (const auto byReturn : { true, false })
    {
        SCOPED_TRACE (byReturn ? "Return" : "Open");
        // Emptied for each round, so that a list with files in it means this round's answer has
        // arrived.
        list.clear();
        // The chooser opens in a folder other than the typed one, so adding its current folder by
        // mistake would be caught.
        list.setLastFolder (start.getFullPathName());
        auto& add = list.getAddButton();
        add.mouseDown (toolkit_test::mouseEvent (add, toolkit_test::centreOf (add)));
        // The button reports on release, so both events are needed to open the chooser.
        add.mouseUp (toolkit_test::mouseEvent (add, toolkit_test::centreOf (add)));
        ASSERT_TRUE (quarn_test::pumpUntil ([] { return findChooserBox() != nullptr; }, 5000));
        auto* box = findChooserBox();
        // Skips read-only and hidden editors in the box, which leaves the field the user can type
        // into.
        auto* name = findChildOf<juce::TextEditor> (*box, [] (juce::TextEditor& e) { return ! e.isReadOnly() && e.isShowing(); });
        ASSERT_NE (name, nullptr);
        // What the user types lands in the field: it has the keys from the start.
        EXPECT_TRUE (quarn_test::pumpUntil ([name] { return name->hasKeyboardFocus (false); }, 5000));
        name->setText (typed.getFullPathName(), true);
        if (byReturn)
        {
            name->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
        {
            auto* open = findChildOf<juce::TextButton> (*box, [] (juce::TextButton& b) { return b.getButtonText() == "Open"; });
            ASSERT_NE (open, nullptr);
            // The click is delivered by a later message, so its effect shows after the pumping
            // below.
            open->triggerClick();
        }
        EXPECT_TRUE (quarn_test::pumpUntil ([this] { return ! list.getFiles().empty(); }, 5000));
        ASSERT_EQ (list.getFiles().size(), size_t (1));
        EXPECT_EQ (list.getFiles().front(), typed);
        // Waits until the box has closed, or the next round could find the old one.
        quarn_test::pumpUntil ([] { return findChooserBox() == nullptr; }, 5000);
    }
    stage.removeFromDesktop();
}

// The folders whose scan would read a whole life of files; any other is added unasked.
TEST (VeryLargeSampleFolder, TheRootTheHomeFolderAndWhatHoldsItAreVeryLarge)
{
    // A fixed home folder makes the result independent of the machine. The root, the home folder
    // and its parent count as very large; a folder inside it or beside it does not.
    const juce::File home ("/home/someone");
    struct Case { const char* folder; bool veryLarge; };
    for (const auto& c : { Case { "/", true }, Case { "/home/someone", true }, Case { "/home", true },
                           Case { "/home/someone/Samples", false }, Case { "/tmp", false }, Case { "/home/other", false } })
    {
        const auto description = model::describeVeryLargeSampleFolder (juce::File (c.folder), home);
        // An empty description means that there is nothing to ask about.
        EXPECT_EQ (description.isNotEmpty(), c.veryLarge) << c.folder << ": " << description;
        if (c.veryLarge)
        {
            EXPECT_TRUE (model::askToAddVeryLargeSampleFolder (juce::File (c.folder), description).startsWith (juce::String (c.folder) + "\nis "));
        }
    }
}

// The home folder added by mistake started hours of scanning without a word: now the user is
// asked, by a question that names it, and a Cancel adds nothing.
TEST (MultiFileListQuestion, AVeryLargeFolderIsAddedOnlyOnceTheUserSaysSo)
{
    quarn_test::DialogStage stage (600, 500);
    view::MultiFileList list { {} };
    stage.addAndMakeVisible (list);
    list.setBounds (0, 0, 380, 300);
    std::vector<juce::File> chosen;
    data::CallbackHandles handles;
    list.addOnFoldersChosen (handles, [&chosen] (std::vector<juce::File>& f) { chosen = f; }, &chosen);

    // The list compares a dropped folder with the real home folder, so the real one is used.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto& dialog = stage.dialog();
    // Cancel comes first and has to leave the list empty; after an Add, the check that nothing was
    // added before the answer would fail in the next round.
    for (const auto answer : { 1, 0 })
    {
        SCOPED_TRACE (answer == 0 ? "Add folder" : "Cancel");
        list.filesDropped ({ home.getFullPathName() }, 10, 10);
        ASSERT_TRUE (dialog.isVisible()) << "nothing was asked";
        EXPECT_TRUE (dialog.getMessageLabel().getText().contains (home.getFullPathName())) << dialog.getMessageLabel().getText();
        EXPECT_TRUE (list.getFiles().empty()) << "added before the answer";
        // Lets the dialog finish appearing, so that the picture shows it complete.
        stage.finishAnimations();
        if (answer == 0)
            quarn_test::writePicture (stage.createComponentSnapshot (stage.getLocalBounds(), true, 1.0f), "multi-file-list-very-large-folder");
        dialog.pressButton (answer);
        // Gives the answer time to be handled before the list is read.
        quarn_test::pumpMessages (20);
    }
    ASSERT_EQ (list.getFiles().size(), size_t (1));
    EXPECT_EQ (list.getFiles().front(), home);
    EXPECT_EQ (chosen, std::vector<juce::File> { home });
}
