#pragma once

#include "ModulationColumn.h"

namespace view
{
/** The "Velocity Mod" column: how much note velocity moves gain, pan, shape, filter, pitch
    and start time of the selected samples, pitch snapping and fixed velocity. */
class VelocityModView : public ModulationColumn
{
public:
    explicit VelocityModView (data::UndoManager* undoManager);

    IconButton& getFixedVelocityToggle() noexcept { return *fixedVelocityToggle; }
    IconButton& getPitchSnapToggle() noexcept { return *pitchSnapToggle; }

    std::vector<std::unique_ptr<HelpItem_Base>> getHelpItems() override;

private:
    void bindSelection() override;
    void layoutToggles() override;
    void disableToggles() override;

    std::unique_ptr<IconButton> fixedVelocityToggle, pitchSnapToggle;
};
} // namespace view
