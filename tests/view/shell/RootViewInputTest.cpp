/*
 * Drives the root view through its input entry points: key presses, files dropped on the window
 * and drags that leave it. A test builds its own models, makes the root view from them, calls the
 * handler directly and then reads the result from the models, the test folder or the dialog.
 * Whatever shapes the view at construction, such as the wrapper type, has to be set before
 * makeRootView. The drop tests also watch the undo history, since a load should add one step and a
 * failed load none.
 */
#include "RootViewFixture.h"

#include "model/map/MapFixtures.h"

#include "model/content/DrumKitFile.h"
#include "model/ResourcePath.h"
#include "model/SequenceData.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using Panel = view::MainContentComponent::Panel;

// The text character is 0, so the key code and the modifiers alone identify the press; JUCE treats
// a zero character as matching any other when it compares key presses.
juce::KeyPress ctrl (int key, bool shift = false)
{
    int mods = juce::ModifierKeys::ctrlModifier;
    if (shift)
        mods |= juce::ModifierKeys::shiftModifier;
    return juce::KeyPress (key, juce::ModifierKeys (mods), 0);
}

// Creates the parent folder first, because the text cannot be written into a folder that does not
// exist. The file is returned so that a call can stand inside a table or an argument list. The
// default text is enough for tests that need the file to exist but never read it.
juce::File writeFile (const juce::File& file, const juce::String& text = "x")
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

/** A FIFO: opening it for reading waits until some program writes to it. */
juce::File makeFifo (const juce::File& file)
{
    // mkfifo fails when the path is already taken, so each name can be used once per folder.
    EXPECT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    return file;
}

juce::var dragObject (const juce::String& type, const juce::String& property, const juce::var& value)
{
    // The Ptr holds one reference and the returned var takes another, so the object lives on when
    // the Ptr goes out of scope here.
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("content_type", type);
    object->setProperty (property, value);
    return juce::var (object.get());
}

// Leaves the source component null and the position at the origin, so the root view has to decide
// from the description alone.
juce::DragAndDropTarget::SourceDetails dragOf (const juce::var& description)
{
    return { description, nullptr, {} };
}

// Numbers run on across the scales: two pictures from Ctrl+1 take the plain name and 2, so the one
// from Ctrl+3 becomes number 3. The view is 300 by 200, and at scale 4 that gives 1200 by 800.
TEST (RootViewKeys, ScreenshotKeysWriteNumberedPicturesAtTheirScale)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView (300, 200);
    const auto desktop = models.folder.getChildFile ("desktop");

    root->keyPressed (ctrl ('1'));
    root->keyPressed (ctrl ('1'));
    EXPECT_TRUE (desktop.getChildFile ("Quarn_screenshot.png").existsAsFile());
    EXPECT_TRUE (desktop.getChildFile ("Quarn_screenshot2.png").existsAsFile()) << "the second gets a number";

    // The file count proves that nothing was written under some other name either.
    root->keyPressed (ctrl ('4'));
    EXPECT_EQ (desktop.getNumberOfChildFiles (juce::File::findFiles), 2) << "Ctrl+4 does nothing";

    root->keyPressed (ctrl ('3'));
    const auto picture = juce::ImageFileFormat::loadFrom (desktop.getChildFile ("Quarn_screenshot3.png"));
    EXPECT_EQ (picture.getWidth(), 1200) << "Ctrl+3 writes at scale 4";
    EXPECT_EQ (picture.getHeight(), 800);

    root->keyPressed (ctrl ('5'));
    EXPECT_EQ (desktop.getNumberOfChildFiles (juce::File::findFiles), 3) << "no help section under the mouse";
}

// Many Linux homes have no desktop folder: the picture must still land somewhere, and say where.
TEST (RootViewKeys, AScreenshotWithoutADesktopGoesToTheNextFolderAndSaysWhere)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView (300, 200);
    const auto pictures = models.folder.getChildFile ("Pictures");
    ASSERT_TRUE (pictures.createDirectory().wasOk());
    // The folders are tried in the order given. The first one is missing, so the picture has to
    // land in the second.
    root->setScreenshotFolders ({ models.folder.getChildFile ("no-desktop"), pictures });

    root->keyPressed (ctrl ('1'));
    const auto first = pictures.getChildFile ("Quarn_screenshot.png");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_FALSE (models.folder.getChildFile ("no-desktop").exists()) << "a missing desktop is not made up";
    auto& dialog = root->getDialog();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.getMessageLabel().getText().contains (first.getFullPathName())) << dialog.getMessageLabel().getText();
    quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds()), "root-screenshot-notice");

    // The notice of the first screenshot is still open at this point, which is what makes the
    // pixel comparison below meaningful.
    root->keyPressed (ctrl ('1'));
    const auto second = pictures.getChildFile ("Quarn_screenshot2.png");
    ASSERT_TRUE (second.existsAsFile());
    const auto a = juce::ImageFileFormat::loadFrom (first), b = juce::ImageFileFormat::loadFrom (second);
    // Equal sizes are asserted first because the loops take their limits from the first picture
    // and read the same positions in the second.
    ASSERT_EQ (a.getBounds(), b.getBounds());
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            different += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (different, 0) << "the notice of the first screenshot shows in the second";

    // The dialog can still be open from the screenshots before, so visibility alone proves little
    // here; the exact message shows that the failure was reported.
    root->setScreenshotFolders ({ models.folder.getChildFile ("none") });
    root->keyPressed (ctrl ('1'));
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessageLabel().getText(), "There is no folder to save the screenshot in.");
}

// Leaves the wrapper type as the fixture sets it, in contrast to the plugin host test below. Play
// state 1 stands for playing and 0 for stopped.
TEST (RootViewKeys, TheStandaloneProgramPlaysAndUndoesWithKeys)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    auto& playhead = models.player->playheadBeats;
    auto& playState = models.player->playState;

    // A start away from zero is needed to tell playing on from rewinding: Shift+Space must keep
    // 3.0, while Space alone must bring it to 0.0.
    playhead.setValue (3.0, nullptr);
    EXPECT_TRUE (root->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, ' ')));
    EXPECT_EQ (static_cast<int> (playState.getValue()), 1);
    EXPECT_DOUBLE_EQ (static_cast<double> (playhead.getValue()), 3.0) << "Shift+Space plays on from the playhead";

    // The same key toggles: this press stops the playback started above, and the next one starts
    // it again from the beginning.
    EXPECT_TRUE (root->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (static_cast<int> (playState.getValue()), 0);
    EXPECT_TRUE (root->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (static_cast<int> (playState.getValue()), 1);
    EXPECT_DOUBLE_EQ (static_cast<double> (playhead.getValue()), 0.0) << "Space alone rewinds first";

    auto& undoManager = models.application->getInstanceUndoManager();
    EXPECT_TRUE (root->keyPressed (ctrl ('z'))) << "consumed with nothing to undo";
    // The rename is made inside an open transaction, which is how it reaches the undo history even
    // though setValue is given a null second argument.
    undoManager.beginTransaction ("Rename", false);
    models.kit->name.setValue ("Renamed", nullptr);
    undoManager.endTransaction();

    EXPECT_TRUE (root->keyPressed (ctrl ('z')));
    EXPECT_EQ (models.kit->name.getValue().toString(), "");
    // Ctrl+Shift+Z redoes the rename. That empties the redo side, so the Ctrl+Y after it has
    // nothing to do and must still report the key as used.
    EXPECT_TRUE (root->keyPressed (ctrl ('z', true)));
    EXPECT_EQ (models.kit->name.getValue().toString(), "Renamed");
    EXPECT_TRUE (root->keyPressed (ctrl ('y'))) << "consumed with nothing to redo";
}

// Returning false from keyPressed tells JUCE that the key was not used, which leaves Space and
// Ctrl+Z to the host for its own transport and undo.
TEST (RootViewKeys, InAPluginHostSpaceAndUndoArePassedOn)
{
    quarn_test::RootViewModels models;
    models.application->setWrapperType (static_cast<int> (juce::AudioProcessor::wrapperType_VST3));
    const auto root = models.makeRootView();

    EXPECT_FALSE (root->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (static_cast<int> (models.player->playState.getValue()), 0);
    EXPECT_FALSE (root->keyPressed (ctrl ('z')));
}

TEST (RootViewFiles, AcceptsOnlyAnExistingFileOfAKnownKindAsTheFirstPath)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    const auto folder = models.folder.get();

    // The files are written while the table is being initialised, so they exist before the first
    // check. The upper-case B.QKD shows that the case of the extension does not matter, and the
    // FIFOs show that a known extension is not enough.
    const struct
    {
        juce::String first;
        bool interested;
    } cases[] = {
        { writeFile (folder.getChildFile ("a.qdkp")).getFullPathName(), true },
        { writeFile (folder.getChildFile ("B.QKD")).getFullPathName(), true },
        { writeFile (folder.getChildFile ("c.flx")).getFullPathName(), true },
        { writeFile (folder.getChildFile ("d.qnd")).getFullPathName(), true },
        { writeFile (folder.getChildFile ("e.qnmap2")).getFullPathName(), true },
        { writeFile (folder.getChildFile ("f.mid")).getFullPathName(), false },
        { folder.getChildFile ("missing.qdkp").getFullPathName(), false },
        { folder.getChildFile ("kits.qdkp").getFullPathName(), false },
        { makeFifo (folder.getChildFile ("fifo.qdkp")).getFullPathName(), false },
        { makeFifo (folder.getChildFile ("fifo.qnmap2")).getFullPathName(), false },
        { "", false },
    };
    // The table holds just the path of this entry; here it becomes a folder with a kit's
    // extension, which must be refused because it is not a file.
    folder.getChildFile ("kits.qdkp").createDirectory();

    // The second path is a valid kit in each round, so a refusal can come from nothing but the
    // first path.
    for (const auto& c : cases)
        EXPECT_EQ (root->isInterestedInFileDrag ({ c.first, folder.getChildFile ("a.qdkp").getFullPathName() }),
                   c.interested)
            << c.first;
}

TEST (RootViewFiles, ADroppedKitReplacesThePadsInOneUndoStep)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();

    // The pads are added before getPad is used, because this kit is built by hand and not by the
    // fixture.
    model::DrumKit stored;
    for (int i = 0; i < model::DrumKit::numPads; ++i)
        stored.addChildGroup (std::make_unique<model::Sample>(), nullptr);
    stored.getPad (0)->samplePath.setValue ("/kits/kick.wav", nullptr);
    juce::File kitFile;
    ASSERT_TRUE (model::saveDrumKitFile (stored, "Dropped", models.folder.get(), kitFile).wasOk());
    // The saved kit is renamed to an upper-case extension so that the drop, and not just the drag
    // check, is tested without regard to case.
    const auto upperCase = kitFile.getSiblingFile ("DROPPED.QDKP");
    ASSERT_TRUE (kitFile.moveFileTo (upperCase));

    // The second path does not exist. The load must take the first one and not fail over the rest.
    root->filesDropped ({ upperCase.getFullPathName(), "/elsewhere/other.qdkp" }, 10, 10);
    EXPECT_TRUE (models.kit->getPad (0)->samplePath.getValue().toString().endsWith ("kick.wav"));

    auto& undoManager = models.application->getInstanceUndoManager();
    ASSERT_TRUE (undoManager.canUndo());
    // The description comes back as a pointer that can be null, so it is checked before it is
    // read.
    ASSERT_NE (undoManager.getUndoDescription(), nullptr);
    EXPECT_EQ (*undoManager.getUndoDescription(), "Load Drum Kit");
    // One undo has to bring the first pad back to its empty path, which would fail if the load
    // were split over several steps.
    undoManager.undo();
    EXPECT_EQ (models.kit->getPad (0)->samplePath.getValue().toString(), "");
}

TEST (RootViewFiles, ADroppedSequenceReplacesTheClipAndBrokenOrOtherFilesChangeNothing)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    auto& undoManager = models.application->getInstanceUndoManager();

    const auto sequence = models.folder.getChildFile ("Groove.qnd");
    // writeSequenceFile returns an error text, and an empty one means success.
    ASSERT_TRUE (model::writeSequenceFile (*models.clip, sequence, models.kit).isEmpty());
    // The clip is compared by address: a load puts a new clip object under the player instead of
    // refilling the old one.
    auto* before = models.player->getChildOfType<model::SequenceClip>();

    root->filesDropped ({ sequence.getFullPathName() }, 0, 0);
    EXPECT_NE (models.player->getChildOfType<model::SequenceClip>(), before);
    ASSERT_NE (undoManager.getUndoDescription(), nullptr);
    EXPECT_EQ (*undoManager.getUndoDescription(), "Load Sequence file");
    EXPECT_NE (root->findPanel (Panel::sequencer), nullptr) << "the sequencer follows the new clip";

    // The baseline is taken after the good load, so its own undo step is not counted against the
    // failures below.
    const auto steps = undoManager.getNumTransactions();
    auto* current = models.player->getChildOfType<model::SequenceClip>();
    // Covers a damaged sequence, a damaged kit, a kind of file that is not accepted and a folder.
    // filesDropped is called without asking isInterestedInFileDrag first, so it has to turn each
    // of them away itself.
    for (const auto& broken : { writeFile (models.folder.getChildFile ("broken.qnd"), "<nothing"),
                                writeFile (models.folder.getChildFile ("broken.qdkp"), "not a pack"),
                                writeFile (models.folder.getChildFile ("song.mid"), "MThd"),
                                models.folder.get() })
        root->filesDropped ({ broken.getFullPathName() }, 0, 0);

    EXPECT_EQ (models.player->getChildOfType<model::SequenceClip>(), current);
    EXPECT_EQ (undoManager.getNumTransactions(), steps) << "failed loads leave no undo step";
}

TEST (RootViewFiles, DamagedFilesDroppedOnTheWindowSayWhyAndSpecialFilesAreNeverOpened)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    auto* dialog = view::ConfirmationDialogOwner::findDialog (root.get());
    ASSERT_NE (dialog, nullptr);
    auto& undoManager = models.application->getInstanceUndoManager();
    const auto steps = undoManager.getNumTransactions();

    // The seed is fixed, so each run feeds the loaders the same 4096 bytes and a failure can be
    // repeated.
    juce::MemoryBlock noise (4096);
    juce::Random (78).fillBitsRandomly (noise.getData(), noise.getSize());
    // One name for each extension the window accepts, so that each loader meets the noise.
    for (const auto* name : { "kit.qdkp", "old.qkd", "loop.flx", "groove.qnd", "drums.qnmap2" })
    {
        SCOPED_TRACE (name);
        const auto damaged = models.folder.getChildFile (name);
        ASSERT_TRUE (damaged.replaceWithData (noise.getData(), noise.getSize()));
        root->filesDropped ({ damaged.getFullPathName() }, 0, 0);
        EXPECT_TRUE (dialog->isVisible());
        // Which of the files dropped today was it: the message names it.
        EXPECT_TRUE (dialog->getMessageLabel().getText().contains (name)) << dialog->getMessageLabel().getText();
        if (juce::String (name) == "kit.qdkp")
        {
            // Lets running animations finish, so that the picture shows the dialog at rest.
            models.host.settle();
            quarn_test::writePicture (root->createComponentSnapshot (root->getLocalBounds()), "root-damaged-kit-dropped");
        }
        // Answers the dialog before the next file, so that the next round's checks speak about its
        // own message.
        dialog->pressButton (0);
    }

    // Opening any of these would wait for a writer for ever: each is refused unopened.
    for (const auto* name : { "fifo.qdkp", "fifo.qkd", "fifo.flx", "fifo.qnd", "fifo.qnmap2" })
        root->filesDropped ({ makeFifo (models.folder.getChildFile (name)).getFullPathName() }, 0, 0);

    EXPECT_EQ (undoManager.getNumTransactions(), steps) << "failed loads leave no undo step";
}

// Mixes three kinds of sample path: a plain file, a sample inside a kit pack and a sample behind a
// URL with local copies. The last two can be dragged out only when a real file for them is on
// disk.
TEST (RootViewFiles, DraggingOutSamplesRefusesEmbeddedOnesAndFallsBackToThePreview)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    const auto folder = models.folder.get();
    const auto plain = writeFile (folder.getChildFile ("snare.wav"));
    const auto pack = model::ResourcePath::createPackPath (folder.getChildFile ("Kit.qdkp").getFullPathName(),
                                                           "samples/kick.wav");
    // The extension list gives the local copies their index: wav is 0 and ogg is 1. Only the
    // second is written below, so the drag has to fall back to it.
    const auto url = model::ResourcePath::createUrlPath ("https://example.org/s", folder.getChildFile ("dl").getFullPathName(),
                                                         "hat", "wav,ogg");
    const auto preview = writeFile (model::ResourcePath (url).getUrlLocalFile (1));
    ASSERT_FALSE (model::ResourcePath (url).getUrlLocalFile (0).existsAsFile());

    juce::StringArray files;
    bool canMove = true;
    // One embedded sample refuses the whole drag. The plain file comes first in the list, yet the
    // result must stay empty, so no partial set leaves the window.
    EXPECT_FALSE (root->collectDraggedOutFiles (
        dragOf (dragObject ("SAMPLE_FILE_DRAG", "sample_resources", juce::Array<juce::var> { plain.getFullPathName(), pack, url })),
        files, canMove));
    EXPECT_TRUE (files.isEmpty());
    EXPECT_TRUE (root->getDialog().isVisible());

    files.clear();
    EXPECT_TRUE (root->collectDraggedOutFiles (
        dragOf (dragObject ("SAMPLE_FILE_DRAG", "sample_resources", juce::Array<juce::var> { plain.getFullPathName(), url })),
        files, canMove));
    EXPECT_EQ (files, juce::StringArray (plain.getFullPathName(), preview.getFullPathName()));

    // An extracted pack lies in a folder beside it, named with the dot turned into an underscore:
    // Kit.qdkp becomes Kit_qdkp. With the sample there, the same pack path is accepted.
    writeFile (folder.getChildFile ("Kit_qdkp").getChildFile ("samples/kick.wav"));
    files.clear();
    EXPECT_TRUE (root->collectDraggedOutFiles (
        dragOf (dragObject ("SAMPLE_FILE_DRAG", "sample_resources", juce::Array<juce::var> { pack })), files, canMove));
    EXPECT_EQ (files.size(), 1) << "an extracted pack sample can be dragged";
}

TEST (RootViewFiles, DraggingOutAMapSampleOffersItsFileWhenTheIndexIsInTheMap)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    auto data = quarn_test::makeLibraryData (3);
    // Points the second path entry at the test folder, so that the sample at index 1 resolves to a
    // file that can be created.
    data->pathEntries[1].path = models.folder.get().getFullPathName();
    // The file name is read here because the map takes over the data in the next statement.
    const auto sample = writeFile (models.folder.getChildFile (juce::String (data->records[1].file_name)));
    models.application->addChildGroup (quarn_test::makeOpenMap (std::move (data)), nullptr);

    // The map has three samples, so 0 to 2 are valid. Index 1 has a file, 0 has none, 3 is one
    // past the end, -1 is below the range and the last list is empty.
    const struct
    {
        juce::Array<juce::var> indices;
        juce::StringArray files;
    } cases[] = { { { 1, 0 }, { sample.getFullPathName() } }, { { 0 }, {} }, { { 3 }, {} }, { { -1 }, {} }, { {}, {} } };

    for (const auto& c : cases)
    {
        juce::StringArray files;
        bool canMove = true;
        EXPECT_EQ (root->collectDraggedOutFiles (dragOf (dragObject ("MAP_SAMPLE_DRAG", "map_indices", c.indices)),
                                                                files, canMove),
                   ! c.files.isEmpty());
        EXPECT_EQ (files, c.files) << "only the first index, only a file that exists";
    }

    // The map list's rows lie inside the map panel: their drags describe the samples as an object.
    auto* panel = root->findPanel (Panel::mapPanel);
    ASSERT_NE (panel, nullptr);
    // Stands in for a row of the list: as a child of the panel it gives the drag a source
    // component inside the map panel.
    juce::Component row;
    panel->addChildComponent (row);
    juce::StringArray files;
    bool canMove = true;
    const juce::DragAndDropTarget::SourceDetails fromList (dragObject ("MAP_SAMPLE_DRAG", "map_indices", juce::Array<juce::var> { 1 }),
                                                           &row, {});
    EXPECT_TRUE (root->collectDraggedOutFiles (fromList, files, canMove));
    EXPECT_EQ (files, juce::StringArray (sample.getFullPathName()));
    // Takes the row out again while both it and the panel still exist.
    panel->removeChildComponent (&row);
}

// The drag names the .qnd path, but the file offered is the .mid of the same name beside it.
// Beat.qnd is never written here, so the MIDI file alone decides.
TEST (RootViewFiles, DraggingOutASequenceOffersItsMidiFileOnlyWhenWritten)
{
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    const auto sequence = models.folder.getChildFile ("Beat.qnd");
    const auto drag = dragOf (dragObject ("Sequence", "sequence_file_path", sequence.getFullPathName()));

    juce::StringArray files;
    bool canMove = true;
    EXPECT_FALSE (root->collectDraggedOutFiles (drag, files, canMove));

    const auto midi = writeFile (models.folder.getChildFile ("Beat.mid"));
    EXPECT_TRUE (root->collectDraggedOutFiles (drag, files, canMove));
    EXPECT_EQ (files, juce::StringArray (midi.getFullPathName()));

    // From here on come the refusals: an unknown content type, a bare number, and the two JUCE
    // hooks for external drags, given the very drag that was accepted above.
    files.clear();
    EXPECT_FALSE (root->collectDraggedOutFiles (dragOf (dragObject ("Other", "x", 1)), files, canMove));
    EXPECT_FALSE (root->collectDraggedOutFiles (dragOf (juce::var (3)), files, canMove))
        << "a map index without a map";
    juce::String text;
    EXPECT_FALSE (root->shouldDropTextWhenDraggedExternally (drag, text));
    EXPECT_FALSE (root->shouldDropFilesWhenDraggedExternally (drag, files, canMove))
        << "the framework's own drag out is never started: drags leave through FileDragOut";
}
} // namespace
