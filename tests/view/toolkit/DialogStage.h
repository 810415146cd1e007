#pragma once

#include "view/GlobalPopupManager.h"
#include "view/toolkit/ConfirmationDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarn_test
{
/** A root for panel tests, as the root view is one: it steps tweens, hosts pop-ups and owns
    the editor's message box. */
struct DialogStage : public juce::Component,
                     public view::TweenUpdater,
                     public view::GlobalPopupManager,
                     public view::ConfirmationDialogOwner
{
    explicit DialogStage (int width = 400, int height = 400)
    {
        setPopupHost (this);
        setBounds (0, 0, width, height);
        attachTo (this);
    }

    ~DialogStage() override { setPopupHost (nullptr); }

    void finishAnimations()
    {
        for (int i = 0; i < 50; ++i)
            step (0.05f);
    }

    view::ConfirmationDialog& dialog() { return getDialog(); }
};
} // namespace quarn_test
