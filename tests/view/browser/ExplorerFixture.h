/*
 * Gives tests a content explorer over a small scanned folder, together with the means to reach its
 * parts. A lookup runs from the content tree's node to the tree view's item and on to the row
 * component, and each stage needs the one before it. Menus go to a presenter that stores them with
 * their callback, so a test reads the entries and then answers in the user's place.
 */
#pragma once

#include "BrowserFixture.h"
#include "model/content/ContentFixtures.h"

namespace browser_test
{
/** An explorer of 420 by 700 pixels on a stage with pop-up layer and message box, over a
    scanned content folder: User/Drums (two kits), User/Beats (a loop, a sequence below Deep),
    User/Unsorted and the maps folder with one map. Menus are captured, not shown. */
struct ExplorerFixture : public ::testing::Test
{
    // Calling onResult with an item id plays the user's choice from the stored menu.
    struct CapturedMenu
    {
        juce::PopupMenu menu;
        std::function<void (int)> onResult;
    };

    void SetUp() override
    {
        const auto user = models.content.getChildFile ("User");
        // By characters "Kit 10" sorts before "Kit 2", by number after it, so this pair tells the
        // two orders apart.
        content_fixtures::writeKitFile (user.getChildFile ("Drums/Kit 10.qdkp"), "Kit 10");
        content_fixtures::writeKitFile (user.getChildFile ("Drums/Kit 2.qdkp"), "Kit 2");
        content_fixtures::writeLoopFile (user.getChildFile ("Beats/Groove.flx"), "Groove Kit", { "Verse" });
        content_fixtures::writeSequenceFile (user.getChildFile ("Beats/Deep/Fill.qnd"), "Fill");
        user.getChildFile ("Unsorted").createDirectory();
        content_fixtures::writeMapFile (models.content.getChildFile (model::getMapsFolderName()).getChildFile ("9 Kicks.qnmap2"), "uuid-9");
        ASSERT_TRUE (models.rebuildContent());
        makeExplorer();
    }

    // Can be called again for a second explorer over the same models. The new one is built before
    // the assignment destroys the old.
    void makeExplorer()
    {
        stage.setSize (420, 700);
        explorer = std::make_unique<view::ContentExplorerView> (*models.application, *models.browser);
        stage.addAndMakeVisible (*explorer);
        explorer->setBounds (0, 0, 420, 700);
        explorer->setMenuPresenter ([this] (juce::PopupMenu& menu, std::function<void (int)> onResult)
                                    { menus.push_back ({ menu, std::move (onResult) }); });
    }

    juce::ValueTree node (const juce::String& type, const juce::String& name) const
    {
        return BrowserModels::findNode (models.browser->getContentTree(), type, name);
    }

    view::ExplorerTreeViewItemBase* item (const juce::String& type, const juce::String& name)
    {
        return reveal (*explorer, node (type, name));
    }

    /** The row component once the tree has made it. */
    view::TreeItemCustomComponentBase* row (view::ExplorerTreeViewItemBase* shown)
    {
        if (shown == nullptr)
            return nullptr;
        explorer->getTree().scrollToKeepItemVisible (shown);
        // The outcome of the wait is not checked, so the result can be null and callers have to
        // test it.
        quarn_test::pumpUntil ([shown] { return shown->getRowComponent() != nullptr; }, 2000);
        return shown->getRowComponent();
    }

    // One string for each entry: an item with id 3 and text Sort reads "3 Sort", "3 (off) Sort"
    // when disabled, with " [x]" added when ticked, and a separator is "-". Entries of submenus
    // are not visited.
    static juce::StringArray menuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& entry = it.getItem();
            if (entry.isSeparator)
                texts.add ("-");
            else
                texts.add (juce::String (entry.itemID) + (entry.isEnabled ? " " : " (off) ") + entry.text + (entry.isTicked ? " [x]" : ""));
        }
        return texts;
    }

    juce::String lastTransaction() const
    {
        const auto* name = models.application->getInstanceUndoManager().getUndoDescription();
        return name != nullptr ? *name : juce::String();
    }

    // Destroyed from the bottom up, so the stored callbacks and the explorer go before the stage
    // and the models.
    BrowserModels models;
    DialogStage stage;
    std::unique_ptr<view::ContentExplorerView> explorer;
    std::vector<CapturedMenu> menus;
};

inline juce::MouseEvent rowEvent (juce::Component& target, bool right, int clicks = 1, juce::Point<float> at = { 40.0f, 10.0f })
{
    return toolkit_test::mouseEvent (target, at, right, { -1.0f, -1.0f }, clicks);
}
} // namespace browser_test
