/*
 * Constant tables that make one row class behave as a drum kit, sequence or loop row: menu ids and
 * texts, limits for embedded content, and how the row is dragged. SavedContentRow reads them at
 * run time, so a change here alters a row's behaviour without touching its code. The designated
 * initialisers must keep the order in which the struct declares its members.
 */
#include "view/browser/SavedContentRow.h"

#include "model/content/ContentItemHandlers.h"
#include "view/browser/TreeItem_Loop.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int loopPictureSide = 244;
} // namespace

namespace savedContentKinds
{
const SavedContentKind drumKit {
    .type = "DrumKit",
    .displayName = "Drum Kit",
    .closedIcon = nullptr,
    .openIcon = nullptr,
    .overwriteText = "Save Drum Kit (overwrite)",
    .overwriteOffered = true,
    .menu = { KitOrSequenceMenu::overwrite, KitOrSequenceMenu::copy, KitOrSequenceMenu::remove, KitOrSequenceMenu::rename,
              KitOrSequenceMenu::reveal },
    .limitedWhenEmbedded = true,
    .menuOnlyInsideRow = false,
    .hasParts = false,
    .dragPicture = { BrowserIcon::drumKit, 245, 241, style::colours::content::kit, true },
    .describe = &model::ContentObject_DrumKit::makeDragDescription,
    .dragsOutAsFile = false,
};

// Overwrite has a text but is not offered, so its entry appears disabled, and menuItemChosen()
// would ignore it as well.
const SavedContentKind sequence {
    .type = "Sequence",
    .displayName = "Sequence",
    .closedIcon = nullptr,
    .openIcon = nullptr,
    .overwriteText = "Save (overwrite)",
    .overwriteOffered = false,
    .menu = { KitOrSequenceMenu::overwrite, KitOrSequenceMenu::copy, KitOrSequenceMenu::remove, KitOrSequenceMenu::rename,
              KitOrSequenceMenu::reveal },
    .limitedWhenEmbedded = true,
    .menuOnlyInsideRow = false,
    .hasParts = false,
    .dragPicture = { BrowserIcon::sequence, 244, 246, style::colours::content::sequence, true },
    .describe = &model::ContentObject_Sequence::makeDragDescription,
    // A sequence leaves the window as its MIDI file.
    .dragsOutAsFile = true,
};

// Without an overwrite text there is no such entry, so its id of 0 is never put in a menu. With
// hasParts set, the kit and the sequence can be loaded or dragged separately.
const SavedContentKind loop {
    .type = "Loop",
    .displayName = "Loop",
    .closedIcon = "loop_closed",
    .openIcon = "loop_open",
    .overwriteText = nullptr,
    .overwriteOffered = false,
    .menu = { 0, LoopMenu::copy, LoopMenu::remove, LoopMenu::rename, LoopMenu::reveal },
    .limitedWhenEmbedded = false,
    .menuOnlyInsideRow = true,
    .hasParts = true,
    .dragPicture = { BrowserIcon::loop, loopPictureSide, loopPictureSide, style::colours::content::loop, true },
    .describe = &TreeItem_Loop::makeDragDescription,
    .dragsOutAsFile = false,
};

// Used when only a loop's kit is dragged. The size is halved for drawing, 244 giving 122, and the
// picture is not faded.
const ContentDragPicture loopKitPicture { BrowserIcon::drumKit, loopPictureSide, loopPictureSide, style::colours::content::kit,
                                          false };
const ContentDragPicture loopSequencePicture { BrowserIcon::sequence, loopPictureSide, loopPictureSide,
                                               style::colours::content::sequence, false };
} // namespace savedContentKinds
} // namespace view
