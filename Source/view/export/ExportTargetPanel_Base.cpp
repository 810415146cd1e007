/*
 * Provides what the export targets share: the fade between hidden and shown, the action strip at
 * the right edge, the option rows and the render row. A change of display state drives a tween,
 * and each step of it sets visibility, alpha and click handling and lays the panel out again.
 * Controls sit on two layers of equal size, one for the options and one for the render row. A
 * subclass calls buildRenderRow() before showRenderState(), and its resized() calls the one here
 * before it places its own controls.
 */
#include "ExportTargetPanel_Base.h"

#include "ExportIcons.h"
#include "data/DataValue.h"
#include "platform/Launcher.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/EmbeddedIcons.h"

namespace view
{
namespace
{
constexpr juce::uint32 stripShadow = 0x0d000000;
constexpr int stripShadowWidth = 10;
constexpr float displaySpeed = 3.3333333f;
constexpr int renderRowHeight = 22;
constexpr int renderRowOffset = 28;
constexpr int groupHalfWidth = 70;
constexpr int groupGap = 8;
constexpr int captionWidth = 40;
constexpr int dividerTop = 12;
constexpr int dividerBottom = 80;
} // namespace

// Starts hidden at progress 0 with clicks shut off for both layers and their children, which
// matches what applyDisplayProgress() sets for 0.
ExportTargetPanel_Base::ExportTargetPanel_Base()
{
    displayTween.setValue (0.0f);
    setVisible (false);
    addAndMakeVisible (optionsLayer);
    addAndMakeVisible (renderLayer);
    for (auto* layer : { &optionsLayer, &renderLayer })
        layer->setInterceptsMouseClicks (false, false);
}

ExportTargetPanel_Base::~ExportTargetPanel_Base()
{
    // Covers the render button's callback, which captures this panel, for a subclass that has not
    // cleared the handles itself.
    handles.clear();
}

void ExportTargetPanel_Base::setDisplayState (int state, bool instantly)
{
    const auto target = state == shown ? 1.0f : 0.0f;
    if (instantly)
    {
        displayTween.setValue (target);
        applyDisplayProgress (target, state);
        repaint();
        return;
    }

    // Being at the target is not enough to stop here; the tween must be idle as well. If a hide
    // arrives when a fade-in has only just started, the value is still about 0 and equals the
    // target, yet the running tween would go on to 1.
    if (! displayTween.isRunning() && std::abs (displayTween.getValue() - target) < 1.0e-6f)
        return;

    displayTween.animateToAtSpeed (target, displaySpeed, [this, state] (float& progress)
                                   {
                                       applyDisplayProgress (progress, state);
                                       repaint();
                                   });
}

// Applies one step of the fade. At 0 the panel is invisible, between 0 and 1 it is translucent and
// inert, and from 1 on it can be operated.
void ExportTargetPanel_Base::applyDisplayProgress (float progress, int state)
{
    setVisible (progress > 0.0f);
    if (actionComponent != nullptr)
        actionComponent->setAlpha (progress);
    optionsLayer.setAlpha (progress);

    // Nothing may be operated half-way through the fade.
    const auto operable = progress >= 1.0f;
    // The layers themselves never take clicks, only their children do. The render layer lies over
    // the options layer with the same bounds, so it would block the options if it took clicks in
    // its empty area.
    for (auto* layer : { &optionsLayer, &renderLayer })
        layer->setInterceptsMouseClicks (false, operable);

    // This layer gets no alpha, so it does not fade: it appears whole with the first step of
    // showing and goes with the first step of hiding. At progress 0.5 it is visible on the way in
    // but not on the way out.
    renderLayer.setVisible (progress >= 1.0f || (state == shown && progress > 0.0f));
    // The action icon slides with the progress, so each step needs a new layout.
    resized();
}

void ExportTargetPanel_Base::setActionComponent (std::unique_ptr<juce::Component> component)
{
    // Takes ownership and destroys the previous component, which JUCE then removes from its
    // parent. Null leaves the strip without an icon.
    actionComponent = std::move (component);
    if (actionComponent != nullptr)
    {
        // Joins the fade where it stands, so an icon set on a hidden panel does not show up at
        // full strength.
        actionComponent->setAlpha (getDisplayProgress());
        addAndMakeVisible (*actionComponent);
    }
    resized();
}

void ExportTargetPanel_Base::createOptionRow (const juce::String& text, const juce::String& tooltip, bool singleChoice,
                                              std::unique_ptr<IconButton>& iconButton, std::unique_ptr<LabelButton>& labelButton)
{
    // The label refers to its icon button, so the old label has to go before the button is
    // replaced.
    labelButton.reset();
    // singleChoice only picks the dot or the tick as the icon for the on state; making two rows
    // exclude each other is up to the caller's button group. The caller also adds both components
    // to a parent.
    iconButton = std::make_unique<IconButton> (makeExportIcon (singleChoice ? ExportIcon::optionDot : ExportIcon::optionTick),
                                               makeExportIcon (ExportIcon::optionOff), tooltip);
    const juce::Colour dark (style::colours::background::dark);
    iconButton->setOutlineColours (dark, dark, dark, dark);
    iconButton->removeShadows();
    iconButton->setToggleable (true);

    labelButton = std::make_unique<LabelButton> (*iconButton, juce::Colour (style::colours::text::primary), juce::Colours::white);
    labelButton->setText (text, juce::dontSendNotification);
    labelButton->setFont (style::fonts::main (16.0f));
    labelButton->setJustificationType (juce::Justification::centredLeft);
    labelButton->setBorderSize ({});
}

// Writes 0 for a and 1 for b, the numbers that selectChoiceButton() reads back. A button that
// reports being switched off writes nothing, so it cannot overwrite the other's choice. The value
// is captured by reference and must outlive the handles.
void ExportTargetPanel_Base::bindChoiceButtons (IconButton& a, IconButton& b, data::CallbackHandles& handleList,
                                                data::DataValue& value, const void* owner)
{
    a.addOnClick (handleList, [&value, owner] (bool pressed)
                  {
                      if (pressed)
                          value.setValue (0, owner);
                  });
    b.addOnClick (handleList, [&value, owner] (bool pressed)
                  {
                      if (pressed)
                          value.setValue (1, owner);
                  });
}

void ExportTargetPanel_Base::selectChoiceButton (IconButton& a, IconButton& b, ExclusiveButtonGroup<IconButton>& group,
                                                 const juce::var& value)
{
    // Accepts the number as text too, so "1" selects b just as 1 does. A void value counts as 0
    // and selects a, while any other number leaves the selection as it was.
    const auto choice = value.isString() ? value.toString().getIntValue() : static_cast<int> (value);
    if (choice == 0)
        group.select (&a);
    else if (choice == 1)
        group.select (&b);
}

void ExportTargetPanel_Base::layoutOptionGroup (juce::Label& title, IconButton& iconA, LabelButton& labelA, IconButton& iconB,
                                                LabelButton& labelB)
{
    title.setBounds (8, 8, 100, 20);
    // With the title ending at 28, a is 32: the labels start at 32 and 54, the icons at 34 and 56.
    // The 2 pixels centre a 16 pixel icon on its 20 pixel label.
    const auto a = title.getBottom() + 4;
    iconA.setBounds (14, a + 2, 16, 16);
    labelA.setBounds (32, a, 100, 20);
    iconB.setBounds (14, a + 24, 16, 16);
    labelB.setBounds (32, a + 22, 100, 20);
}

std::unique_ptr<juce::Label> ExportTargetPanel_Base::makeCaption (const juce::String& text, juce::uint32 colour)
{
    auto label = std::make_unique<juce::Label> (text, text);
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    label->setFont (style::fonts::main (16.0f));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setBorderSize ({});
    label->setInterceptsMouseClicks (false, false);
    return label;
}

std::unique_ptr<Icon> ExportTargetPanel_Base::makeActionIcon (std::unique_ptr<juce::Drawable> drawable, juce::uint32 colour)
{
    auto icon = std::make_unique<Icon> (std::move (drawable), false);
    icon->setColour (0, juce::Colour (colour));
    icon->setInterceptsMouseClicks (false, false);
    return icon;
}

void ExportTargetPanel_Base::buildRenderRow (const juce::String& renderTooltip, std::function<void()> onRender)
{
    // Kept as a member and looked up at each press; an empty function makes the press do nothing.
    renderAction = std::move (onRender);
    renderButton = std::make_unique<Button> ("Render", false, renderTooltip);
    renderButton->setComponentID ("exportRender");
    renderButton->addOnClick (handles, [this] (bool pressed)
                              {
                                  if (pressed && renderAction)
                                      renderAction();
                              });

    for (auto* label : { &dragLabel, &openLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
        label->setFont (style::fonts::main (16.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setBorderSize ({});
    }
    dragLabel.setText ("Drag", juce::dontSendNotification);
    openLabel.setText ("Open", juce::dontSendNotification);

    dragSymbol = std::make_unique<Icon> (makeExportIcon (ExportIcon::drag), false);
    dragSymbol->setColour (0, juce::Colour (style::colours::text::primary));
    dragSymbol->setTitle ("Drag rendered file");
    dragSymbol->setComponentID ("exportDrag");
    dragController = std::make_unique<FileDragController> (*dragSymbol);

    openButton = std::make_unique<IconButton> (makeFilledIcon (EmbeddedIcon::folder), "Open render folder in OS.");
    openButton->setComponentID ("exportOpen");
    openButton->setToggleable (false);
    openButton->setFillColours (juce::Colours::white, juce::Colour (style::colours::icon::pressed), juce::Colour (style::colours::icon::pressedHover), juce::Colour (style::colours::icon::normal));

    // addChildComponent() leaves visibility alone, so the spinner and the drag and open controls
    // stay hidden until showRenderState() calls for them.
    for (auto* child : std::initializer_list<juce::Component*> { renderButton.get(), &spinner, &dragLabel, dragSymbol.get(),
                                                                  &openLabel, openButton.get() })
        renderLayer.addChildComponent (child);
    renderButton->setVisible (true);
}

// State 0 shows the Render button, 1 the spinner and 2 the drag and open controls; any other
// number hides them all. The files reach the drag controller only in state 2.
void ExportTargetPanel_Base::showRenderState (int state, const juce::StringArray& renderedFiles)
{
    renderButton->setVisible (state == 0);
    spinner.setVisible (state == 1);
    for (auto* finished : std::initializer_list<juce::Component*> { &dragLabel, dragSymbol.get(), &openLabel, openButton.get() })
        finished->setVisible (state == 2);
    if (state == 2)
        dragController->setFiles (renderedFiles);
    // The panel itself paints the divider between Drag and Open, so it has to be redrawn along
    // with the children.
    repaint();
}

// Clears the caller's string only once a dialog has shown it, so one error is not reported twice.
// Without a dialog the text is kept for a later call.
void ExportTargetPanel_Base::showRenderError (juce::String& error)
{
    if (error.isEmpty())
        return;
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
    {
        dialog->showError ("The render failed:\n\n" + error);
        error.clear();
    }
}

void ExportTargetPanel_Base::revealFirstFile (const juce::StringArray& renderedFiles)
{
    if (renderedFiles.isEmpty())
        return;
    const auto& first = renderedFiles[0];
    // juce::File expects an absolute path, so an empty or relative entry is ignored instead of
    // being turned into a File.
    if (first.isNotEmpty() && juce::File::isAbsolutePath (first))
        platform::Launcher::revealInFileManager (juce::File (first));
}

void ExportTargetPanel_Base::paint (juce::Graphics& g)
{
    const auto progress = getDisplayProgress();
    if (progress <= 0.0f)
        return;

    // The strip slides in from the right edge. On a panel 500 wide with a strip of 80, progress
    // 0.5 eases to 0.5 and x is 500 - 40 = 460; at 1 it reaches 420. The shadow starts at x and
    // fades out over the strip.
    const auto e = easeInOutQuad (progress);
    const auto x = getWidth() - (int) (e * (float) actionStripBounds.getWidth());
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRect (x, actionStripBounds.getY(), std::max (0, actionStripBounds.getRight() - x), actionStripBounds.getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colour (stripShadow), (float) x, 0.0f, juce::Colours::transparentBlack,
                                             (float) (x + stripShadowWidth), 0.0f, false));
    g.fillRect (x, 0, stripShadowWidth, getHeight());
}

void ExportTargetPanel_Base::resized()
{
    // The content gives way first: on a panel narrower than the strip its width becomes 0 and the
    // strip takes what there is, so neither width goes negative.
    contentBounds = { 0, 0, std::max (0, getWidth() - actionStripWidth), getHeight() };
    optionsLayer.setBounds (contentBounds);
    renderLayer.setBounds (contentBounds);
    actionStripBounds = { contentBounds.getRight(), 0, std::max (0, getWidth() - contentBounds.getRight()), getHeight() };

    if (actionComponent != nullptr)
    {
        const auto e = easeInOutQuad (getDisplayProgress());
        auto icon = juce::Rectangle<int> (actionIconSize, actionIconSize).withCentre (actionStripBounds.getCentre());
        // Shifted by the part of the slide still to come: a full strip width to the right at
        // progress 0, no shift at 1.
        actionComponent->setBounds (icon.translated ((int) ((1.0f - e) * (float) actionStripBounds.getWidth()), 0));
    }
}

// The three states share one place, centred on the content. If mid is 200, the Drag label spans
// 130 to 170 and its symbol runs to 192; the Open label spans 208 to 248. The open button gets 2
// extra pixels on each side and spans 246 to 272.
void ExportTargetPanel_Base::layoutRenderRow()
{
    // Layout can run before buildRenderRow(), since setActionComponent() already triggers it.
    if (renderButton == nullptr)
        return;

    const auto content = getContentBounds();
    const auto y = content.getBottom() - renderRowOffset;
    const auto mid = content.getX() + content.getWidth() / 2;
    const auto buttonWidth = Style::getInstance()->buttonWidth;

    renderButton->setBounds (mid - buttonWidth / 2, y, buttonWidth, renderRowHeight);
    renderButton->setCornerRadius (renderRowHeight / 2.0f);
    spinner.setBounds (mid - renderRowHeight / 2, y, renderRowHeight, renderRowHeight);
    dragLabel.setBounds (mid - groupHalfWidth, y, captionWidth, renderRowHeight);
    dragSymbol->setBounds (dragLabel.getRight(), y, std::max (mid - groupGap - dragLabel.getRight(), 0), renderRowHeight);
    openLabel.setBounds (mid + groupGap, y, captionWidth, renderRowHeight);
    const auto openX = openLabel.getRight() - 2;
    openButton->setBounds (openX, y - 2, std::max (mid + groupHalfWidth - openLabel.getRight(), 0) + 4, renderRowHeight + 4);
}

void ExportTargetPanel_Base::paintDividers (juce::Graphics& g)
{
    const auto& style = *Style::getInstance();
    const auto content = getContentBounds();
    const auto x = content.getX() + content.getWidth() / 2;
    style.drawVerticalDivider (g, x, dividerTop, dividerBottom, getDisplayProgress());
    // Drawn only in the finished state, when Drag and Open stand side by side. The label's
    // position is relative to the render layer, which starts at the panel's origin, so it can be
    // used here unconverted.
    if (dragLabel.isVisible())
        style.drawVerticalDivider (g, x, dragLabel.getY(), dragLabel.getBottom(), getDisplayProgress());
}
} // namespace view
