#pragma once

#include "ModulationColumn.h"

namespace view
{
/** The "Randomize" column: how much the selected samples vary from hit to hit in gain, pan,
    shape, filter, fine pitch and start time, and whether the pan variation is mirrored. */
class SampleRandomizationView : public ModulationColumn
{
public:
    explicit SampleRandomizationView (data::UndoManager* undoManager);

    IconButton& getPanMirrorToggle() noexcept { return *panMirrorToggle; }

    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

private:
    void bindSelection() override;
    void layoutToggles() override;
    void disableToggles() override;

    std::unique_ptr<IconButton> panMirrorToggle;
};
} // namespace view
