/*
 * Opens the plug-in's editor inside its container and checks that the root view keeps to the right
 * bounds through many openings and container sizes. A test makes an EditorOnModels first, then an
 * editor from it, then a container that takes the editor as a plain pointer; leaving the scope
 * undoes them in reverse, so the container goes before the editor and the models go last. Time for
 * the tweens is given by calling step on the editor. The last test also saves PNG files.
 */
#include "RootViewFixture.h"

#include "support/TestProcessor.h"
#include "view/PluginAudioProcessorEditor.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/StyleSheet.h"

#include <gtest/gtest.h>

namespace
{
using Panel = view::MainContentComponent::Panel;

/** An editor over the root view models, as the processor builds it. */
struct EditorOnModels
{
    std::unique_ptr<view::PluginAudioProcessorEditor> makeEditor()
    {
        return std::make_unique<view::PluginAudioProcessorEditor> (processor, models.core, models.library,
                                                                   models.settings, models.browser, models.account,
                                                                   models.manager, editorOpened);
    }

    quarn_test::RootViewModels models;
    quarn_test::TestProcessor processor;
    bool editorOpened = false;
};

/** The build tree's folder of pictures that a person looks at. */
juce::File screenshotFolder()
{
    // Beside the test program, so that a run from anywhere writes into the build tree.
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots");
    folder.createDirectory();
    return folder;
}

void writePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile (name + ".png");
    // FileOutputStream writes on from the end of an existing file, so a picture left by an earlier
    // run has to go first, or the new PNG would land behind its bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // A failed ASSERT leaves only this helper: the calling test is marked as failed but goes on.
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    std::cout << "[ picture  ] " << file.getFullPathName() << std::endl;
}

TEST (EditorWindow, OpensAndClosesItsRootViewManyTimes)
{
    EditorOnModels setup;

    for (int opening = 0; opening < 25; ++opening)
    {
        auto editor = setup.makeEditor();
        view::PluginAudioProcessorEditorContainer container (setup.processor, editor.get(), setup.models.settings,
                                                             false);
        auto* root = editor->getMainContent();
        ASSERT_NE (root, nullptr);
        ASSERT_EQ (root->getBounds(), editor->getLocalBounds());
        // The two periods give each mix of open and closed panels within six openings. The models
        // outlast the editor, so the next one opens on what was set here: opening 0 sets both to
        // true, and opening 1 starts from that before it sets both to false.
        setup.models.application->showSettingsPanel.setValue (opening % 2 == 0, nullptr);
        setup.models.application->showSequencerPanel.setValue (opening % 3 == 0, nullptr);
        editor->step (0.1f);
    }
    EXPECT_EQ (setup.models.application->getChildrenOfType<model::DrumKit>().size(), 1u);
}

TEST (EditorWindow, TheRootViewFillsTheEditorThroughTheContainersSizes)
{
    EditorOnModels setup;
    auto editor = setup.makeEditor();
    view::PluginAudioProcessorEditorContainer container (setup.processor, editor.get(), setup.models.settings, false);
    auto* root = editor->getMainContent();
    ASSERT_NE (root, nullptr);

    for (int width = view::PluginAudioProcessorEditorContainer::minimumWidth; width <= 2600; width += 200)
    {
        // Multiplied before the division, so that integers keep the ratio: 1200 * 5 / 8 is 750.
        const auto height = width * 5 / 8;
        container.setSize (width, height);
        const auto scale = view::PluginAudioProcessorEditor::getScaleFactor (editor->getScaleTransform());
        // The scale is read back from the editor, so the check holds for whichever scale it picks.
        // The casts drop the fraction: at a scale of 1.5, a container of 1000 by 625 would need a
        // root view of 666 by 416.
        const auto expected = juce::Rectangle<int> (static_cast<int> (static_cast<float> (width) / scale),
                                                    static_cast<int> (static_cast<float> (height) / scale));
        ASSERT_EQ (root->getBounds(), expected) << width;
        ASSERT_EQ (root->findPanel (Panel::bottomBar)->getBottom(), expected.getHeight()) << width;
        ASSERT_EQ (root->findPanel (Panel::drumKit)->getWidth(), expected.getWidth()) << width;
    }
}

/** Pictures of the whole editor for a person to look at: the default, smallest and a large size. */
TEST (EditorWindow, PicturesOfTheWholeEditorAtItsSizes)
{
    EditorOnModels setup;
    auto editor = setup.makeEditor();
    view::PluginAudioProcessorEditorContainer container (setup.processor, editor.get(), setup.models.settings, false);

    const struct
    {
        const char* name;
        int width, height;
    } sizes[] = { { "editor_default_1200x750", 1200, 750 },
                  { "editor_smallest_1000x650", view::PluginAudioProcessorEditorContainer::minimumWidth,
                    view::PluginAudioProcessorEditorContainer::minimumHeight },
                  { "editor_largest_2560x1600", 2560, 1600 } };

    for (const auto& size : sizes)
    {
        const auto picture = quarn_test::renderComponent (container, size.width, size.height);
        EXPECT_EQ (picture.getWidth(), size.width);
        // The last column of pixels, a third of the way down: (1199, 250) in the default picture.
        // A root view that stopped short could leave another colour here.
        EXPECT_EQ (picture.getPixelAt (size.width - 1, size.height / 3), juce::Colour (view::style::colours::background::editor))
            << "the root view reaches the right edge";
        writePicture (picture, size.name);
    }

    setup.models.application->showSequencerPanel.setValue (true, nullptr);
    setup.models.application->showSettingsPanel.setValue (true, nullptr);
    // Twenty steps of 0.05 make one second, time for the opened panels to come to rest before the
    // picture.
    for (int i = 0; i < 20; ++i)
        editor->step (0.05f);
    writePicture (quarn_test::renderComponent (container, 1200, 750), "editor_default_settings_open");
}
} // namespace
