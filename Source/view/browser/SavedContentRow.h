#pragma once

#include "view/browser/BrowserIcons.h"
#include "view/browser/TreeItemCustomComponentBase.h"

namespace model
{
class ContentTypeRegistry;
}

namespace view
{
/** The result ids of a saved kit's or sequence's context menu. */
struct KitOrSequenceMenu
{
    enum Id
    {
        overwrite = 2,
        copy = 4,
        remove = 7,
        rename = 8,
        reveal = 9
    };
};

/** The result ids of a loop's context menu, which has no overwrite entry. */
struct LoopMenu
{
    enum Id
    {
        copy = 2,
        remove = 5,
        rename = 6,
        reveal = 7
    };
};

/** A large drawing that a drag carries along at half its size. */
struct ContentDragPicture
{
    BrowserIcon icon;
    int width, height;
    juce::uint32 colour;
    /** A little see-through, so that the drop target stays visible. */
    bool faded;
};

/** What sets one kind of saved content apart in the content tree: the drum kit, the sequence
    and the loop differ only in these. */
struct SavedContentKind
{
    using Describe = juce::var (*) (const juce::ValueTree& node, const model::ContentTypeRegistry& registry);

    /** Result ids of the menu's entries; 0 where an entry is not offered. */
    struct MenuIds
    {
        int overwrite, copy, remove, rename, reveal;
    };

    /** The node type, which is also the type that overwriting saves and the type picture's name. */
    const char* type;
    /** The menu's header and the name the question before moving to the trash uses. */
    const char* displayName;
    /** The explorer's icons; without them the type picture is painted at the row's left. */
    const char* closedIcon;
    const char* openIcon;
    /** The overwrite entry's text; none, no entry. */
    const char* overwriteText;
    /** Whether the overwrite entry is enabled and starts save mode. */
    bool overwriteOffered;
    MenuIds menu;
    /** Content stored inside its parent's file can then not be renamed, copied or deleted. */
    bool limitedWhenEmbedded;
    /** The menu opens only for a release inside the row, not for one after leaving it. */
    bool menuOnlyInsideRow;
    /** The row shows the node's kit and sequence at its right end while hovered, and loads or
        drags the one under the pointer on its own; it then drags only from its name. */
    bool hasParts;
    ContentDragPicture dragPicture;
    Describe describe;
    /** The drag may leave the window, as the content's file. */
    bool dragsOutAsFile;
};

namespace savedContentKinds
{
extern const SavedContentKind drumKit;
extern const SavedContentKind sequence;
extern const SavedContentKind loop;
/** A loop's kit and sequence are dragged as their own drawings, square and opaque. */
extern const ContentDragPicture loopKitPicture;
extern const ContentDragPicture loopSequencePicture;
} // namespace savedContentKinds

/** The row of a saved drum kit, sequence or loop, as its kind describes it. Created by the
    tree like every row; message thread only. */
class SavedContentRow : public TreeItemCustomComponentBase
{
public:
    SavedContentRow (ExplorerTreeViewItemBase& item, juce::ValueTree& node, ExplorerContext& explorer,
                     const SavedContentKind& kind);

    const SavedContentKind& getKind() const noexcept { return kind; }
    juce::PopupMenu makeMenu() const;
    void menuItemChosen (int id);

    /** What a drag starting at the point carries; void when it starts nothing. */
    juce::var getDragDescriptionAt (juce::Point<int> position) const;
    /** Where a row with parts shows them; empty for the others. */
    juce::Rectangle<int> getKitArea() const noexcept { return kitArea; }
    juce::Rectangle<int> getSequenceArea() const noexcept { return sequenceArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void rowMouseUp (const juce::MouseEvent& e) override;
    void rowDragged (const juce::MouseEvent& e) override;
    void rowDoubleClicked (const juce::MouseEvent& e) override;

private:
    bool isEditable() const;
    void paintTypePicture (juce::Graphics& g);
    void paintParts (juce::Graphics& g);
    juce::Image makeDragImage (const ContentDragPicture& picture) const;
    const ContentDragPicture* dragPictureAt (juce::Point<int> position) const;
    void dragWhole (const juce::MouseEvent& e);
    void dragPartAt (const juce::MouseEvent& e);

    const SavedContentKind& kind;
    juce::Rectangle<int> kitArea, sequenceArea;
    juce::ValueTree kitNode, sequenceNode;
};
} // namespace view
