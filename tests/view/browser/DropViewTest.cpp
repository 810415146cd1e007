/*
 * Tests the overlay that announces what a dragged content item would load and loads it on drop.
 * The drag is played by calling the target's methods directly with a description object, whose
 * content_type picks the loader and whose other properties name the files. DropStage supplies real
 * files to load, and its small readers turn pad, clip, undo step and message box into strings, so
 * the state before and after a drop can be compared.
 */
#include "BrowserFixture.h"
#include "model/content/ContentFixtures.h"

#include "view/browser/BrowserContentDragDropView.h"

using browser_test::BrowserModels;
using browser_test::DialogStage;

namespace
{
// There is no source component and the position is zero, so the overlay has to manage with the
// description alone.
juce::DragAndDropTarget::SourceDetails detailsOf (const juce::var& description)
{
    return { description, nullptr, {} };
}

// The var takes shared ownership of the new object, so nothing deletes it by hand. A property left
// out of the list stays absent, which some cases need as distinct from an empty one.
juce::var describe (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        object->setProperty (key, value);
    return juce::var (object);
}

/** The overlay on a stage that owns the message box, over real kit files and a sequence. */
struct DropStage
{
    // The overlay is added without being made visible, because showing itself is part of what is
    // tested. The files need no content scan, as the descriptions carry their full paths.
    DropStage()
    {
        stage.setBounds (0, 0, 800, 600);
        stage.addChildComponent (drop);
        drop.setBounds (stage.getLocalBounds());
        kitFile = BrowserModels::writeRealKit (models.content.getChildFile ("Kits"), "Real",
                                               browser_test::realSamples ("GMRockKit", 4));
        sequenceFile = models.content.getChildFile ("Beats/Fill.qnd");
        content_fixtures::writeSequenceFile (sequenceFile, "Fill", { 0, 4, 8 });
    }

    // Gives an empty string when there is no clip, so a first clip also shows up as a change.
    juce::String clipName() const
    {
        auto* clip = models.player->getChildOfType<model::SequenceClip>();
        return clip != nullptr ? clip->name.getValue().toString() : juce::String();
    }

    juce::String padPath (int index) const { return models.pad (index).samplePath.getValue().toString(); }
    data::UndoManager& undo() const { return models.application->getInstanceUndoManager(); }
    // With nothing to undo the description is null and becomes an empty string, which is how the
    // cases write "no step".
    juce::String lastStep() const
    {
        const auto* name = undo().getUndoDescription();
        return name != nullptr ? *name : juce::String();
    }
    // Reads the label only while the box is visible, so text in a hidden box does not count as an
    // error.
    juce::String shownError() { return stage.dialog().isVisible() ? stage.dialog().getMessageLabel().getText() : juce::String(); }

    // The order matters: drop is built from models.application, so models must come first, and
    // drop is destroyed before the stage that holds it.
    BrowserModels models;
    DialogStage stage;
    view::BrowserContentDragDropView drop { *models.application };
    juce::File kitFile, sequenceFile;
};
} // namespace

TEST (BrowserDropView, AcceptsOnlyTheFourLoadableTypes)
{
    BrowserModels models;
    view::BrowserContentDragDropView drop (*models.application);
    EXPECT_FALSE (drop.isVisible());
    // Both start as true, so the check passes only if the call really sets them to false.
    bool self = true, children = true;
    drop.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children) << "drops reach the pads and rows below first";

    // The type has to be a property of an object. A plain string "DrumKit", or an object with that
    // text under name, is refused.
    const std::pair<juce::var, bool> cases[] = {
        { describe ({ { "content_type", "DrumKit" } }), true },   { describe ({ { "content_type", "Sequence" } }), true },
        { describe ({ { "content_type", "Loop" } }), true },      { describe ({ { "content_type", "QuarnSampleMap" } }), true },
        { describe ({ { "content_type", "Sample" } }), false },   { describe ({ { "content_type", "SequenceChannel" } }), false },
        { describe ({ { "name", "DrumKit" } }), false },          { juce::var(), false },
        { juce::var ("DrumKit"), false },
    };
    for (const auto& [description, interested] : cases)
        EXPECT_EQ (drop.isInterestedInDragSource (detailsOf (description)), interested) << juce::JSON::toString (description);
}

TEST (BrowserDropView, ShowsTheTypeAndNameWhileDraggedOverAndFadesOnExit)
{
    DropStage s;
    const std::pair<const char*, const char*> types[] = {
        { "DrumKit", "browser-drop-drumkit" },
        { "Sequence", "browser-drop-sequence" },
        { "Loop", "browser-drop-loop" },
        { "QuarnSampleMap", "browser-drop-map" },
    };
    for (const auto& [type, picture] : types)
    {
        // The types follow one another with no exit between them, so the visible overlay has to
        // switch its icon and text in place.
        s.drop.itemDragEnter (detailsOf (describe ({ { "content_type", type }, { "name", "Deep House" } })));
        s.stage.finishAnimations();
        EXPECT_TRUE (s.drop.isVisible());
        EXPECT_FLOAT_EQ (s.drop.getAlpha(), 1.0f);
        EXPECT_EQ (s.drop.getHintLabel().getText(), juce::String ("Load ") + type + ": 'Deep House'");
        EXPECT_NE (s.drop.getCurrentIcon(), nullptr) << type;
        // A 300 square centred on the 800 by 600 stage: (800 - 300) / 2 = 250 and (600 - 300) / 2
        // = 150.
        EXPECT_EQ (s.drop.getIconArea(), juce::Rectangle<int> (250, 150, 300, 300));
        quarn_test::writePicture (quarn_test::renderComponent (s.stage, 800, 600), picture);
    }

    // Neither texts: the icon goes with the type.
    s.drop.itemDragEnter (detailsOf (describe ({ { "content_type", "DrumKit" } })));
    // Without a name the type is cleared too, and the icon of the map shown before must not
    // remain.
    EXPECT_EQ (s.drop.getCurrentIcon(), nullptr);
    EXPECT_EQ (s.drop.getCurrentType(), "");

    // The exit gets an empty description, so hiding cannot depend on what was dragged.
    s.drop.itemDragExit (detailsOf ({}));
    // Shorter than the fade, so the overlay is caught on its way out; it becomes invisible only
    // when the fade ends.
    s.stage.step (0.05f);
    EXPECT_TRUE (s.drop.isVisible()) << "still fading";
    s.stage.finishAnimations();
    EXPECT_FALSE (s.drop.isVisible());
}

TEST (BrowserDropView, EachKindLoadsInItsOwnUndoStepOrSaysWhyNot)
{
    struct Case
    {
        const char* name;
        std::function<juce::var (const DropStage&)> description;
        const char* step;   // the undo step left behind, empty for none
        const char* error;  // the start of the message shown, empty for none
        bool kitChanges, sequenceChanges;
    };
    // These take the stage as an argument because every case builds its own, and the paths do not
    // exist yet when the table is made.
    const auto kit = [] (const DropStage& s) { return s.kitFile.getFullPathName(); };
    const auto sequence = [] (const DropStage& s) { return s.sequenceFile.getFullPathName(); };
    // Bad input ends in two ways: an empty kit path and a missing map file do nothing, while a
    // malformed path or an absent sequence property brings up a message. In both ways there is no
    // undo step and no change.
    const Case cases[] = {
        { "kit", [&] (const DropStage& s) { return describe ({ { "content_type", "DrumKit" }, { "drum_kit_file_path", kit (s) } }); },
          "Load drum kit from file", "", true, false },
        { "empty kit", [] (const DropStage&) { return describe ({ { "content_type", "DrumKit" }, { "drum_kit_file_path", "" } }); },
          "", "", false, false },
        { "malformed kit", [] (const DropStage&) { return describe ({ { "content_type", "DrumKit" }, { "drum_kit_file_path", "PACK|x" } }); },
          "", "Drum Kit file does not exist: \nPACK|x", false, false },
        { "sequence",
          [&] (const DropStage& s) { return describe ({ { "content_type", "Sequence" }, { "sequence_file_path", sequence (s) } }); },
          "Load Sequence file", "", false, true },
        { "no sequence", [] (const DropStage&) { return describe ({ { "content_type", "Sequence" } }); }, "", "No resource to load",
          false, false },
        { "loop of two",
          [&] (const DropStage& s)
          {
              return describe ({ { "content_type", "Loop" }, { "self_contained", false }, { "drum_kit_file_path", kit (s) },
                                 { "sequence_file_path", sequence (s) } });
          },
          "Load Loop", "", true, true },
        { "malformed loop",
          [] (const DropStage&) { return describe ({ { "content_type", "Loop" }, { "self_contained", true }, { "loop_file_path", "URL|a" } }); },
          "", "Loop does not exist: \nURL|a", false, false },
        { "missing map", [] (const DropStage&) { return describe ({ { "content_type", "QuarnSampleMap" }, { "map_file_path", "/nowhere.qnmap2" } }); },
          "", "", false, false },
    };

    for (const auto& c : cases)
    {
        // A fresh stage gives each case an empty undo history and a hidden message box, so a step
        // or message found later comes from its own drop.
        DropStage s;
        const auto padBefore = s.padPath (0);
        const auto clipBefore = s.clipName();
        s.drop.itemDragEnter (detailsOf (c.description (s)));
        s.drop.itemDropped (detailsOf (c.description (s)));
        // Checked with no animation run in between: a drop hides the overlay at once, unlike an
        // exit, which fades.
        EXPECT_FALSE (s.drop.isVisible()) << c.name;

        EXPECT_EQ (s.lastStep(), c.step) << c.name;
        EXPECT_TRUE (s.shownError().startsWith (c.error)) << c.name << ": " << s.shownError();
        // Needed beside the line above, because every string starts with an empty one and an
        // unexpected message would otherwise pass.
        EXPECT_EQ (s.shownError().isEmpty(), juce::String (c.error).isEmpty()) << c.name;
        EXPECT_EQ (s.padPath (0) != padBefore, c.kitChanges) << c.name;
        EXPECT_EQ (s.clipName() != clipBefore, c.sequenceChanges) << c.name;

        if (juce::String (c.step).isNotEmpty())
        {
            // Undone once. For the loop, which changes both kit and sequence, this shows that the
            // two loads share a single step.
            s.undo().undo();
            EXPECT_EQ (s.padPath (0), padBefore) << c.name << ": one undo step restores the kit";
            EXPECT_EQ (s.clipName(), clipBefore) << c.name << ": and the sequence";
        }
    }
}
