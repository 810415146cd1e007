#pragma once

#include "view/browser/RenameableTreeItemLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace view
{
class ExplorerContext;
class ExplorerTreeViewItemBase;

/** The component of one content row: icon, name label with slow-click renaming, and the
    hooks each content type fills in (menu, drag, double-click). The tree owns it and may
    delete it at any time, so the item and the row know each other only weakly. */
class TreeItemCustomComponentBase : public juce::Component, private juce::Value::Listener, private juce::Timer
{
public:
    TreeItemCustomComponentBase (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);
    ~TreeItemCustomComponentBase() override;

    virtual int getRowHeight() const { return 22; }
    virtual bool mayHaveSubItems() const { return false; }
    virtual void opennessChanged (bool) {}
    virtual void rowMouseDown (const juce::MouseEvent&) {}
    virtual void rowMouseUp (const juce::MouseEvent&) {}
    virtual void rowDragged (const juce::MouseEvent&) {}
    virtual void rowDoubleClicked (const juce::MouseEvent&) {}
    virtual void rowMouseEnter (const juce::MouseEvent&) {}
    virtual void paintContent (juce::Graphics& g, int width, int height);

    void setIcons (juce::Drawable* closed, juce::Drawable* open);
    void setRenameable (bool shouldBeRenameable);
    bool isRenameable() const noexcept { return renameable; }
    void setLoadOnDoubleClick (bool shouldLoad) noexcept { loadOnDoubleClick = shouldLoad; }
    void bindLabelToProperty (const juce::Identifier& property);
    void startRename();
    void commitRename();

    bool isRenameArmed() const noexcept { return renameArmed; }
    RenameableTreeItemLabel& getLabel() noexcept { return label; }
    juce::Drawable* getClosedIcon() const noexcept { return closedIcon; }
    ExplorerTreeViewItemBase* getItem() const noexcept { return item.get(); }
    const juce::ValueTree& getNode() const noexcept { return node; }

    /** What the rename timer does when it fires; tests call it instead of waiting. */
    void fireRenameTimer() { timerCallback(); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int renameDelayMs = 400;

protected:
    /** Shows a menu at the mouse; the result reaches the callback only while this row lives. */
    void showMenuAsync (juce::PopupMenu& menu, std::function<void (int)> onResult);
    juce::DragAndDropContainer* findDragContainer();

    const int dragImageSize = 100;
    /** Dragged rows show their icon a little see-through, so the drop target stays visible. */
    static constexpr float dragImageAlpha = 0.8f;
    juce::Drawable* closedIcon = nullptr;
    juce::Drawable* openIcon = nullptr;
    juce::Rectangle<float> iconArea;
    int iconInset = 0;
    juce::WeakReference<ExplorerTreeViewItemBase> item;
    juce::ValueTree node;
    ExplorerContext& explorer;
    RenameableTreeItemLabel label;

private:
    void valueChanged (juce::Value& value) override;
    void timerCallback() override;
    void disarm();

    bool renameable = false;
    juce::Value nameValue;
    bool renameArmed = false;
    bool justSelected = false;
    bool loadOnDoubleClick = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TreeItemCustomComponentBase)
    JUCE_DECLARE_NON_COPYABLE (TreeItemCustomComponentBase)
};
} // namespace view
