#pragma once

#include "view/browser/TreeItemCustomComponentBase.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/Tween.h"
#include "data/BackgroundJob.h"
#include "data/CallbackList.h"

namespace view
{
/** The "Packs Installed" folder: opens on double-click and lights up green for a moment when a
    pack is installed into it. */
class TreeItem_PacksInstalledRoot : public TreeItemCustomComponentBase, private juce::ValueTree::Listener
{
public:
    TreeItem_PacksInstalledRoot (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);
    ~TreeItem_PacksInstalledRoot() override;

    void rowDoubleClicked (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    Tween<float>& getFlash() noexcept { return flash; }

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    Tween<float> flash { *this };
};

/** One installed pack: its thumbnail as the icon, and when opened its authors and genres. */
class TreeItem_Pack : public TreeItemCustomComponentBase
{
public:
    TreeItem_Pack (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);

    enum MenuId
    {
        remove = 1,
        reveal = 2
    };

    int getRowHeight() const override { return expanded ? 56 : 40; }
    bool mayHaveSubItems() const override { return true; }
    void opennessChanged (bool isNowOpen) override;
    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDoubleClicked (const juce::MouseEvent& e) override;
    void resized() override;

    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);

    bool hasThumbnail() const noexcept { return thumbnail != nullptr; }
    bool isDecodingThumbnail() const noexcept { return thumbnailJob.isRunning(); }
    const juce::TextEditor& getInfoBox() const noexcept { return infoBox; }

    /** "none", the first author, or the first author and how many more. */
    static juce::String describeAuthors (const juce::StringArray& authors);

private:
    void addInfoLine (const juce::String& caption, const juce::String& value);
    void showThumbnail (const juce::Image& image);

    std::unique_ptr<juce::DrawableComposite> thumbnail;
    bool expanded = false;
    juce::TextEditor infoBox;
    data::BackgroundJob thumbnailJob { "Pack row thumbnail", data::JobLane::compute };
};

/** The row under "Packs Installed" that opens the expansion store. */
class TreeItem_PackExpansionManager : public TreeItemCustomComponentBase
{
public:
    TreeItem_PackExpansionManager (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);
    ~TreeItem_PackExpansionManager() override;

    int getRowHeight() const override { return rowHeight; }
    void rowMouseDown (const juce::MouseEvent&) override { repaint(); }
    void rowMouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    IconButton& getManagerButton() noexcept { return *managerButton; }
    void openExpansionStore();

private:
    const int rowHeight = 40;
    std::unique_ptr<IconButton> managerButton;
    const int managerButtonSize = 34, managerButtonX = 3, textGap = 7;
    std::unique_ptr<IconButton> arrowButton;
    const int arrowButtonSize = 14, arrowButtonRightMargin = 6;
    data::CallbackHandles handles;
};
} // namespace view
