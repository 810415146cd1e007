#pragma once

#include "data/LifetimeGuard.h"
#include "view/browser/TreeItemCustomComponentBase.h"
#include "view/toolkit/Tween.h"

namespace model
{
class ContentTypeRegistry;
}

namespace view
{
/** One sample of a saved kit: shows its drum category, auditions on double-click with a
    short flash, drags onto a pad and shows its file. */
class TreeItem_Sample : public TreeItemCustomComponentBase
{
public:
    TreeItem_Sample (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer);
    ~TreeItem_Sample() override;

    enum MenuId
    {
        reveal = 1
    };

    /** The sample's location text. Stored names are outside input: they resolve only inside
        their kit's folder or pack, never to another file. Empty when nothing fits. */
    static juce::String resolveSampleResource (const juce::ValueTree& node, const model::ContentTypeRegistry& registry);
    static juce::var makeDragDescription (const juce::ValueTree& node, const model::ContentTypeRegistry& registry);

    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);
    void audition();
    Tween<float>* getFlash() const noexcept { return flash.get(); }

    void paint (juce::Graphics& g) override;
    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDragged (const juce::MouseEvent& e) override;
    void rowDoubleClicked (const juce::MouseEvent& e) override;

private:
    std::unique_ptr<Tween<float>> flash;
    data::LifetimeGuardRAII lifetimeGuard;
};
} // namespace view
