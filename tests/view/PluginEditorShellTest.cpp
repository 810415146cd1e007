#include "data/ControllerManager.h"
#include "data/SharedConstants.h"
#include "model/BrowserModel.h"
#include "model/Core.h"
#include "model/Library.h"
#include "model/Settings.h"
#include "online/UserAccount.h"
#include "view/PluginAudioProcessorEditor.h"
#include "support/TestProcessor.h"
#include "view/PluginAudioProcessorEditorContainer.h"
#include "view/Style.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

struct EditorModels
{
    std::unique_ptr<view::PluginAudioProcessorEditor> makeEditor()
    {
        return std::make_unique<view::PluginAudioProcessorEditor> (processor, core, library, settings, browser, account,
                                                                   manager, editorOpened);
    }

    quarn_test::TestProcessor processor;
    model::Core core;
    model::Library library;
    model::Settings settings;
    model::BrowserModel browser;
    online::UserAccount account;
    data::ControllerManager manager { juce::Thread::getCurrentThreadId(), false };
    bool editorOpened = false;
};

TEST (StyleInstance, IsCreatedOnceUnderTheSharedLockAndDeleted)
{
    view::Style::deleteInstance();
    ASSERT_EQ (data::styleInstance.load(), nullptr);

    view::Style* seen[2] = {};
    std::thread other ([&seen] { seen[1] = view::Style::getInstance(); });
    seen[0] = view::Style::getInstance();
    other.join();

    EXPECT_NE (seen[0], nullptr);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (data::styleInstance.load(), seen[0]);

    view::Style::deleteInstance();
    EXPECT_EQ (data::styleInstance.load(), nullptr);
    view::Style::deleteInstance();
}

TEST (PluginEditorShell, TheEditorMarksItselfOpenedOutsideMaschineHosts)
{
    EXPECT_TRUE (view::PluginAudioProcessorEditor::countsAsOpened ("Reaper"));
    EXPECT_FALSE (view::PluginAudioProcessorEditor::countsAsOpened ("Maschine 2"));
    EXPECT_FALSE (view::PluginAudioProcessorEditor::countsAsOpened ("MASCHINE.exe"));

    EditorModels models;
    const auto editor = models.makeEditor();
    EXPECT_TRUE (models.editorOpened) << "the test program is no maschine host";
}

TEST (PluginEditorShell, TheContainerShowsTheEditorAndDeletesItOnlyWhenOwning)
{
    EditorModels models;

    auto kept = models.makeEditor();
    {
        view::PluginAudioProcessorEditorContainer container (models.processor, kept.get(), models.settings, false);
        EXPECT_TRUE (container.isResizable());
        EXPECT_EQ (kept->getParentComponent(), &container);
        container.setSize (900, 600);
        EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    }
    EXPECT_EQ (kept->getParentComponent(), nullptr);

    juce::Component::SafePointer<juce::Component> owned (models.makeEditor().release());
    {
        view::PluginAudioProcessorEditorContainer container (models.processor,
                                                             static_cast<view::PluginAudioProcessorEditor*> (owned.getComponent()),
                                                             models.settings, true);
    }
    EXPECT_EQ (owned.getComponent(), nullptr);
}
} // namespace
