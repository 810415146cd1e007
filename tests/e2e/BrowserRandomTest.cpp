#include "Scenario.h"

#include "model/content/LoopFile.h"
#include "model/DrumKit.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"

#include <gtest/gtest.h>

namespace
{
using quarn_e2e::Scenario;

/** A loop file of a real Hydrogen kit and a kick on every beat of pad 1. */
void writeRealLoop (const juce::File& folder, const juce::String& name)
{
    auto files = juce::File ("/usr/share/hydrogen/data/drumkits/GMRockKit").findChildFiles (juce::File::findFiles, false, "*.wav");
    files.sort();
    model::DrumKit kit;
    for (int i = 0; i < 4 && i < files.size(); ++i)
    {
        auto sample = std::make_unique<model::Sample>();
        sample->samplePath.setValue (files[i].getFullPathName(), nullptr);
        kit.addChildGroup (std::move (sample), nullptr);
    }

    model::SequenceClip clip;
    clip.name.setValue (name, nullptr);
    for (int i = 0; i < 16; ++i)
    {
        auto* channel = clip.addChildGroup (std::make_unique<model::SequenceChannel>(), nullptr);
        channel->target.setValue (i, nullptr);
    }
    auto* first = clip.getChildOfType<model::SequenceChannel>();
    for (int beat = 0; beat < 4; ++beat)
        first->addNote (36, beat * 960, beat * 960 + 200, 1.0f, nullptr);

    folder.createDirectory();
    juce::File written;
    ASSERT_TRUE (model::saveLoopFile (name, model::makeLoopMetadata ("me"), kit, clip, folder, written).wasOk());
}

/** The pad sample paths and clip names of the plug-in state the standalone saved at its last quit. */
juce::StringArray readSavedState (const juce::File& wrapperSettings)
{
    juce::PropertiesFile::Options options;
    const juce::PropertiesFile settings (wrapperSettings, options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return {};

    juce::StringArray found;
    std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& node)
    {
        if (node.hasType ("Sample") && node["sample_path"].toString().isNotEmpty())
            found.add (node["sample_path"].toString());
        if (node.hasType ("SequenceClip"))
            found.add ("clip " + node["name"].toString());
        for (const auto& child : node)
            collect (child);
    };
    collect (juce::ValueTree::readFromData (state.getData(), state.getSize()));
    return found;
}

int countContaining (const juce::StringArray& items, const juce::String& text)
{
    int count = 0;
    for (const auto& item : items)
        count += item.contains (text) ? 1 : 0;
    return count;
}
} // namespace

TEST (Standalone, AFirstStartReadsItsContentAndARandomLoopIsOneUndoStep)
{
    Scenario scenario;
    ASSERT_TRUE (scenario.getX().isOpen()) << "no X display with the XTest extension";
    ASSERT_TRUE (scenario.getAudio().isReady()) << "the sound capture pipe could not be made";

    // A fresh home whose default content folder already holds one loop: the first start must
    // read it without anyone pressing refresh.
    writeRealLoop (scenario.getHome().getChildFile (".config/Tessarin/Content/User/Loops"), "Alpha");

    ASSERT_TRUE (scenario.startPastWelcome()) << scenario.getRun().getOutput();
    ASSERT_TRUE (scenario.click ("Browser"));
    ASSERT_TRUE (scenario.waitForControl ("Random Loop").isValid());
    juce::Thread::sleep (1500);
    scenario.picture ("random-section");

    ASSERT_TRUE (scenario.click ("Random Loop"));
    juce::Thread::sleep (500);
    ASSERT_TRUE (scenario.click ("Sequencer"));
    ASSERT_TRUE (scenario.waitForControl ("Play").isValid());
    scenario.getAudio().takePeak();
    ASSERT_TRUE (scenario.click ("Play"));
    EXPECT_TRUE (quarn_e2e::waitFor ([&] { return scenario.getAudio().takePeak() > 0.01f; })) << "the loop's pads stay silent";
    scenario.picture ("random-loop-playing");
    ASSERT_TRUE (scenario.click ("Play"));

    // One Ctrl+Z takes back kit and sequence together.
    scenario.parkPointer();
    scenario.getX().pressKey ("z", juce::ModifierKeys::ctrlModifier);
    juce::Thread::sleep (500);

    ASSERT_TRUE (scenario.click ("close"));
    ASSERT_TRUE (scenario.getRun().waitForExit (quarn_e2e::conditionTimeoutMilliseconds)) << "the program did not quit";
    const auto undone = readSavedState (scenario.getRun().getWrapperSettingsFile());
    EXPECT_EQ (countContaining (undone, "Alpha.flx"), 0) << undone.joinIntoString ("\n");
    EXPECT_FALSE (undone.contains ("clip Alpha")) << undone.joinIntoString ("\n");
}
