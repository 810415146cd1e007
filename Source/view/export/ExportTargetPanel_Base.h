#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/ExclusiveButtonGroup.h"
#include "view/toolkit/HelpItem.h"
#include "view/toolkit/Icon.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"
#include "view/toolkit/Spinner.h"
#include "view/toolkit/Tween.h"
#include "FileDragController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
}

namespace view
{
/** What the MIDI and audio targets of the export dialog share: an options layer and a render
    layer on the left, an action strip on the right into which the target's icon slides, the
    fade between the two targets, option rows, and the render row (Render, spinner, Drag and
    Open) that follows the target's render state. */
class ExportTargetPanel_Base : public juce::Component, public HelpItemSource
{
public:
    enum DisplayState { shown = 0, hidden = 1 };

    ExportTargetPanel_Base();
    ~ExportTargetPanel_Base() override;

    void setDisplayState (int state, bool instantly);
    void applyDisplayProgress (float progress, int state);
    float getDisplayProgress() const noexcept { return displayTween.getValue(); }
    bool isAnimating() const noexcept { return displayTween.isRunning(); }

    void setActionComponent (std::unique_ptr<juce::Component> component);
    juce::Component* getActionComponent() const noexcept { return actionComponent.get(); }
    juce::Component& getOptionsLayer() noexcept { return optionsLayer; }
    juce::Component& getRenderLayer() noexcept { return renderLayer; }
    juce::Rectangle<int> getContentBounds() const noexcept { return contentBounds; }

    static void createOptionRow (const juce::String& text, const juce::String& tooltip, bool singleChoice,
                                 std::unique_ptr<IconButton>& iconButton, std::unique_ptr<LabelButton>& labelButton);
    static void bindChoiceButtons (IconButton& a, IconButton& b, data::CallbackHandles& handles, data::DataValue& value,
                                   const void* owner);
    static void selectChoiceButton (IconButton& a, IconButton& b, ExclusiveButtonGroup<IconButton>& group, const juce::var& value);
    static void layoutOptionGroup (juce::Label& title, IconButton& iconA, LabelButton& labelA, IconButton& iconB, LabelButton& labelB);

    /** The render row's parts, for tests and help items. */
    Button& getRenderButton() noexcept { return *renderButton; }
    Spinner& getSpinner() noexcept { return spinner; }
    juce::Label& getDragLabel() noexcept { return dragLabel; }
    Icon& getDragSymbol() noexcept { return *dragSymbol; }
    FileDragController& getDragController() noexcept { return *dragController; }
    juce::Label& getOpenLabel() noexcept { return openLabel; }
    IconButton& getOpenButton() noexcept { return *openButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    /** Builds the render row into the render layer; a press on Render calls onRender. */
    void buildRenderRow (const juce::String& renderTooltip, std::function<void()> onRender);
    /** Shows the part of the render row for the state (0 Render, 1 spinner, 2 Drag and Open)
        and offers the files in state 2. */
    void showRenderState (int state, const juce::StringArray& renderedFiles);
    /** Shows a failed render's reason through the editor's message box and clears it. */
    void showRenderError (juce::String& error);
    /** Reveals the first rendered file in the file manager when it is a full path. */
    static void revealFirstFile (const juce::StringArray& renderedFiles);
    void layoutRenderRow();
    void paintDividers (juce::Graphics& g);

    static std::unique_ptr<juce::Label> makeCaption (const juce::String& text, juce::uint32 colour);
    static std::unique_ptr<Icon> makeActionIcon (std::unique_ptr<juce::Drawable> drawable, juce::uint32 colour);

    data::CallbackHandles handles;

private:
    juce::Rectangle<int> contentBounds;
    int actionStripWidth = 90;
    juce::Rectangle<int> actionStripBounds;
    int actionIconSize = 55;
    std::unique_ptr<juce::Component> actionComponent;
    Tween<float> displayTween { *this };
    juce::Component optionsLayer;
    juce::Component renderLayer;

    std::unique_ptr<Button> renderButton;
    Spinner spinner;
    juce::Label dragLabel;
    std::unique_ptr<Icon> dragSymbol;
    std::unique_ptr<FileDragController> dragController;
    juce::Label openLabel;
    std::unique_ptr<IconButton> openButton;
    std::function<void()> renderAction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTargetPanel_Base)
};
} // namespace view
