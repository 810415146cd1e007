/*
 * Checks how a controller names MIDI notes after the pads of the current drum kit, and how those
 * names follow the model. The tests change categories, root note, configuration or grid layout, or
 * remove and replace the kit, then ask for the name of a note. KitWithNames holds the model and
 * the controller; it is the base of the fixture and is also built separately for each entry in a
 * table of cases. The last test reads names on a second thread while the main one changes the kit.
 */
#include "engine/MIDINoteToCategoryController.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/Sample.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
namespace Keys = model::DrumCategoryKeys;

/** An application with a full kit, and the controller naming its notes. */
struct KitWithNames
{
    // The controller member is built before this body runs, over a core without an application, so
    // it has to notice the application and the kit as they are added.
    KitWithNames()
    {
        application = core.addChildGroup (std::make_unique<model::Application>(), nullptr);
        kit = addKit (*application);
    }

    static model::DrumKit* addKit (model::Application& app)
    {
        auto newKit = std::make_unique<model::DrumKit>();
        for (int i = 0; i < model::DrumKit::numPads; ++i)
            newKit->addChildGroup (std::make_unique<model::Sample>(), nullptr);
        return app.addChildGroup (std::move (newKit), nullptr);
    }

    void setCategory (int pad, const std::string& key)
    {
        kit->getPad (pad)->sampleCategory.setValue (juce::String (key), nullptr);
    }

    /** The name the host sees for the note, or "-" for none. */
    juce::String nameOf (int note) const
    {
        // The preset "-" survives when getNoteName leaves the string alone, so its return value is
        // not needed here.
        juce::String name ("-");
        controller.getNoteName (note, name);
        return name;
    }

    juce::String layoutNameOfPad (int pad) const
    {
        return model::getCategoryDisplayName (kit->getPadName (pad), false);
    }

    model::Core core;
    model::Application* application = nullptr;
    model::DrumKit* kit = nullptr;
    engine::MIDINoteToCategoryController controller { core };
};

class MIDINoteToCategoryControllerTest : public ::testing::Test, protected KitWithNames
{
};

TEST_F (MIDINoteToCategoryControllerTest, DefaultKitNamesNotesFromTheRootNoteUp)
{
    setCategory (0, Keys::kick);
    ASSERT_EQ (controller.getDrumKit(), kit);

    EXPECT_EQ (nameOf (36), "kick");
    EXPECT_EQ (nameOf (37), layoutNameOfPad (1)) << "a pad without a category is named by the kit's layout";
    EXPECT_EQ (nameOf (35), "-");

    // The default grid shows 8 pads: later pads keep entries, but hosts get no name.
    const auto table = controller.getNoteNameTable();
    // Pad 8, on note 44, is the first one outside the grid. Asserting that the entry exists keeps
    // at() below from throwing.
    ASSERT_EQ (table->count (36 + 8), 1u);
    EXPECT_FALSE (table->at (36 + 8).inLayout);
    EXPECT_EQ (nameOf (36 + 8), "-");
}

TEST_F (MIDINoteToCategoryControllerTest, NamesFollowCategoriesRootNoteAndConfiguration)
{
    struct Case
    {
        const char* what;
        std::function<void (KitWithNames&)> change;
        int note;
        juce::String expected;
    };

    // The key NONE leaves a note unnamed, while a pad with no category set falls back to its
    // layout name. The note of a pad can change too: pad 0 sits on 35 with configuration 3, and
    // pad 8 on 21 with layout 5 instead of 36 + 8 = 44.
    const std::vector<Case> cases {
        { "category set", [] (auto& t) { t.setCategory (2, Keys::snare); }, 38, "snare" },
        { "category NONE", [] (auto& t) { t.setCategory (2, Keys::none); }, 38, "-" },
        { "root note 60 moves pad 0", [] (auto& t) { t.setCategory (0, Keys::kick); t.kit->midiRootNote.setValue (60, nullptr); }, 60, "kick" },
        { "old root note is empty", [] (auto& t) { t.kit->midiRootNote.setValue (60, nullptr); }, 36, "-" },
        { "General MIDI starts at 35", [] (auto& t) { t.setCategory (0, Keys::tom); t.kit->newKitCategoryConfig.setValue (3, nullptr); }, 35, "tom" },
        { "Launchpad grid", [] (auto& t) { t.setCategory (8, Keys::clap); t.kit->activeDrumLayout.setValue (5, nullptr); }, 21, "clap" },
    };

    for (const auto& c : cases)
    {
        // A new kit for each case keeps changes from adding up, such as configuration 3 lasting
        // into the Launchpad case.
        KitWithNames fresh;
        c.change (fresh);
        EXPECT_EQ (fresh.nameOf (c.note), c.expected) << c.what;
    }
}

TEST_F (MIDINoteToCategoryControllerTest, InLayoutMarksFollowTheGridSize)
{
    // Pad 20 is note 36 + 20 = 56: outside the default 8 pads, inside 64, and outside again with
    // 16, where pad 15 on note 51 is the last one named.
    setCategory (20, Keys::cowbell);
    EXPECT_EQ (nameOf (56), "-");

    kit->activeDrumLayout.setValue (3, nullptr); // 8 x 8, same translator
    EXPECT_EQ (nameOf (56), "cowbell");

    kit->activeDrumLayout.setValue (2, nullptr); // 4 x 4
    EXPECT_EQ (nameOf (56), "-");
    EXPECT_EQ (nameOf (36 + 15), layoutNameOfPad (15));
}

TEST_F (MIDINoteToCategoryControllerTest, SameTranslatorAndGridSizeDoNotRebuild)
{
    kit->activeDrumLayout.setValue (1, nullptr); // 16 pads
    // Read after the step from 8 to 16 pads, because that step changes the in-layout marks and may
    // rebuild the table itself.
    const auto rebuilds = controller.getNumRebuilds();

    kit->activeDrumLayout.setValue (2, nullptr); // 16 pads, same translator
    EXPECT_EQ (controller.getNumRebuilds(), rebuilds);

    kit->activeDrumLayout.setValue (4, nullptr); // another translator
    EXPECT_EQ (controller.getNumRebuilds(), rebuilds + 1);
}

TEST_F (MIDINoteToCategoryControllerTest, LosingTheKitEmptiesTheTableAndANewKitIsNamed)
{
    setCategory (0, Keys::kick);
    application->removeGivenChildGroup (kit, nullptr);
    EXPECT_EQ (controller.getDrumKit(), nullptr);
    EXPECT_TRUE (controller.getNoteNameTable()->empty());
    EXPECT_EQ (nameOf (36), "-");

    kit = addKit (*application);
    // A key other than the earlier kick shows that the name comes from the new kit and not from a
    // leftover entry.
    setCategory (0, Keys::shaker);
    EXPECT_EQ (controller.getDrumKit(), kit);
    EXPECT_EQ (nameOf (36), "shaker");

    core.removeGivenChildGroup (application, nullptr);
    application = nullptr;
    EXPECT_EQ (controller.getDrumKit(), nullptr);
    EXPECT_EQ (nameOf (36), "-");
}

TEST_F (MIDINoteToCategoryControllerTest, HostThreadReadsWhileTheTableIsRebuilt)
{
    const std::set<juce::String> allowed { "kick", "snare", "hh closed", "clap", "tom", "shaker", "ride", "crash",
                                           "bongo/conga", "clave/rim", "cowbell", "tambourine", "hh open", "other" };
    std::atomic<bool> stop { false };
    std::atomic<int> answered { 0 };
    std::atomic<int> unexpected { 0 };

    std::thread host ([&]
                      {
                          while (! stop.load())
                          {
                              for (int note = 0; note < 128; ++note)
                              {
                                  juce::String name;
                                  if (! controller.getNoteName (note, name))
                                      continue;
                                  ++answered;
                                  if (allowed.count (name) == 0)
                                      ++unexpected;
                              }
                          }
                      });

    const std::string keys[] { Keys::kick, Keys::snare, Keys::tom, Keys::none, Keys::shaker };

    // The differing remainders mix the settings: round 23 sets root note 33, layout 3 and pad 7 to
    // NONE.
    for (int round = 0; round < 200; ++round)
    {
        kit->midiRootNote.setValue (30 + round % 20, nullptr);
        kit->activeDrumLayout.setValue (round % 4, nullptr);
        setCategory (round % 16, keys[round % 5]);
    }

    // Waits for at least one named note, since otherwise the final check could pass with nothing
    // read.
    while (answered.load() == 0)
        std::this_thread::yield();

    // The host loop ends only through this flag, so it is set before the join; the join in turn
    // must come before the captured locals go away.
    stop = true;
    host.join();
    EXPECT_EQ (unexpected.load(), 0);
}
} // namespace
