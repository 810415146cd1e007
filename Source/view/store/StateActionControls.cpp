/*
 * Shows one button, or a spinner with progress text, according to the state of an expansion item.
 * Clicks go to the model, which is asked to install or uninstall; the display changes when the
 * item reports a new state, through refreshState and then setState. Visibility follows from state
 * and mode together, and each such change ends in resized. Uninstalling runs through
 * askToUninstall and postUninstall, where a weak guard covers the time in which these controls may
 * be deleted. The model and item are held by plain pointer and must outlive the controls.
 */
#include "StateActionControls.h"

#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/Icon.h"

namespace view
{
namespace
{
constexpr float actionCaptionHeight = 19.2f;
constexpr int margin = 4;
constexpr int buttonHeight = 28;
constexpr int centredButtonWidth = 120;
constexpr int spinnerBox = 20;
constexpr int spinnerGap = 26;

std::unique_ptr<juce::Drawable> makeActionIcon (bool install)
{
    // 300 by 300 units: a downward arrow into a tray to install, a bin to uninstall.
    juce::Path p;
    if (install)
    {
        p.addRectangle (125.0f, 20.0f, 50.0f, 140.0f);
        p.addTriangle (70.0f, 150.0f, 230.0f, 150.0f, 150.0f, 230.0f);
        p.addRectangle (30.0f, 250.0f, 240.0f, 30.0f);
    }
    else
    {
        p.addRectangle (40.0f, 40.0f, 220.0f, 30.0f);
        p.addRectangle (120.0f, 15.0f, 60.0f, 30.0f);
        p.addRectangle (65.0f, 85.0f, 170.0f, 200.0f);
    }
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (p);
    drawable->setFill (juce::Colour (Icon::fillPlaceholder));
    return drawable;
}

void styleActionButton (Button2& button, const juce::String& caption, const juce::String& tooltip, bool installIcon)
{
    const auto transparent = juce::Colours::transparentBlack;
    const juce::Colour hover (style::colours::accent::store);
    button.setText (caption);
    button.setFont (style::fonts::main (actionCaptionHeight));
    button.setLabelMargins (juce::BorderSize<int> (2, 0, 0, 0));
    button.setIcon (makeActionIcon (installIcon));
    // The last but one colour lies three quarters of the way from the accent to white.
    button.setColours ({ juce::Colour (style::colours::text::primary), transparent, hover, transparent,
                         hover.interpolatedWith (juce::Colours::white, 0.75f), transparent });
    button.setTooltip (tooltip);
    // JUCE gives the title to screen readers.
    button.setTitle (caption);
}
} // namespace

std::unique_ptr<juce::Drawable> makeInstallIcon() { return makeActionIcon (true); }

StateActionControls::StateActionControls (model::ExpansionManagerModel& modelToUse, Item& itemToShow, Item::Type type)
    : model (&modelToUse), item (&itemToShow), itemType (type)
{
    styleActionButton (installButton, "INSTALL", "Install this Expansion", true);
    styleActionButton (updateButton, "UPDATE", "Update this Expansion", true);
    styleActionButton (uninstallButton, "UNINSTALL", "Uninstall this Expansion", false);

    installingLabel.setText ("INSTALLING...", juce::dontSendNotification);
    installingLabel.setFont (style::fonts::main (actionCaptionHeight));
    installingLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    installingLabel.setJustificationType (juce::Justification::centredLeft);
    installingLabel.setBorderSize (juce::BorderSize<int> (0));
    // Clicks on the text pass through to whatever lies beneath it.
    installingLabel.setInterceptsMouseClicks (false, false);

    // Added hidden; setState decides what becomes visible.
    for (auto* child : std::initializer_list<juce::Component*> { &installButton, &updateButton, &installingLabel,
                                                                 &spinner, &uninstallButton })
        addChildComponent (child);

    // Installing and updating are the same request to the model, so both buttons share this
    // handler.
    const auto install = [this] (bool clicked)
    {
        if (clicked)
            model->downloadAndInstall (*item);
    };
    installButton.addOnClick (handles, install);
    updateButton.addOnClick (handles, install);
    uninstallButton.addOnClick (handles,
                                [this] (bool clicked)
                                {
                                    if (clicked)
                                        askToUninstall();
                                });

    item->onStateChanged.addToHandleList (handles, [this] { refreshState(); }, this);
    // Brings the display in line with the item now, as the subscription only covers later changes.
    refreshState();
    item->onProgressTextChanged.addToHandleList (
        handles,
        [this] (juce::String& text) { installingLabel.setText (text.toUpperCase(), juce::dontSendNotification); },
        this);
}

// Releases the handles while every member still exists, since the callbacks use this object.
StateActionControls::~StateActionControls() { handles.clear(); }

juce::String StateActionControls::uninstallMessage (const juce::String& name)
{
    return "Are you sure you want to uninstall this Expansion?\n'" + name + "'";
}

void StateActionControls::postUninstall()
{
    // Puts the uninstall off until the click or dialog callback has returned to the message loop.
    // The lambda carries copies of the pointers rather than this, and does nothing if the controls
    // have been deleted by then.
    juce::MessageManager::callAsync (
        [weak = lifetimeGuard.getWeakPtr(), modelToUse = model, itemToRemove = item]
        {
            if (! weak.expired())
                modelToUse->uninstall (*itemToRemove);
        });
}

void StateActionControls::askToUninstall()
{
    // Holding Command, or Ctrl on Windows and Linux, skips the question.
    if (juce::ModifierKeys::currentModifiers.isCommandDown())
    {
        postUninstall();
        return;
    }

    // With no dialog to ask through, nothing is uninstalled.
    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    if (dialog == nullptr)
        return;

    // The name comes from the tree of the type these controls were made for.
    const auto name = item->getTree (itemType).getProperty ("name").toString();
    dialog->show ({ "Uninstall Expansion", uninstallMessage (name), ConfirmationDialog::yesNoButtons() },
                  [this, weak = lifetimeGuard.getWeakPtr()] (int result)
                  {
                      // Result 0 confirms and any other leaves the expansion alone. The guard is
                      // tested before this is used, as the dialog may outlast the controls.
                      if (result == 0 && ! weak.expired())
                          postUninstall();
                  });
}

void StateActionControls::refreshState()
{
    // The order sets the priority: a running installation hides what the trees say, and an
    // installed tree outranks a store tree. An update is offered only if the store tree is valid
    // too. With neither tree valid, the former state stays.
    if (item->getState() == Item::Installing)
        setState (State::Installing);
    else if (item->getTree (Item::Installed).isValid())
        setState (item->getTree (Item::Store).isValid() && item->isUpdateAvailable() ? State::UpdateAvailable
                                                                                      : State::Installed);
    else if (item->getTree (Item::Store).isValid())
        setState (State::NotInstalled);
}

void StateActionControls::setState (State newState)
{
    // There is no early return for an unchanged state, because setMode calls this with the current
    // state to apply a new mode. At most one button ends up visible: with an update available,
    // Normal shows UNINSTALL and UpdateOnly shows UPDATE. UpdateOnly shows nothing for an
    // expansion that is merely installed.
    state = newState;
    const bool installed = state == State::Installed || state == State::UpdateAvailable;
    installButton.setVisible (state == State::NotInstalled);
    updateButton.setVisible (mode == Mode::UpdateOnly && state == State::UpdateAvailable);
    installingLabel.setVisible (state == State::Installing);
    spinner.setVisible (state == State::Installing);
    uninstallButton.setVisible (mode == Mode::Normal && installed);
    resized();
}

void StateActionControls::setMode (Mode newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    setState (state);
}

void StateActionControls::setJustification (juce::Justification newJustification)
{
    const auto flags = newJustification.getFlags();
    // Other justifications are ignored without notice, and resized relies on this when it treats
    // whatever is neither left nor right as centred.
    const bool allowed = flags == juce::Justification::centredLeft || flags == juce::Justification::centredRight
                         || flags == juce::Justification::centred;
    if (! allowed || flags == justification.getFlags())
        return;
    justification = newJustification;
    resized();
}

void StateActionControls::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto flags = justification.getFlags();

    // The three buttons may share one position, as no two are visible together. Left and right fit
    // the width to the content; centred uses a fixed 120.
    for (auto* button : { &installButton, &updateButton, &uninstallButton })
    {
        const auto content = juce::jmax (0, button->getContentWidth());
        const auto y = (h - buttonHeight) / 2;
        if (flags == juce::Justification::centredLeft)
            button->setBounds (margin, y, content, buttonHeight);
        else if (flags == juce::Justification::centredRight)
            button->setBounds (w - margin - content, y, content, buttonHeight);
        else
            button->setBounds ((w - centredButtonWidth) / 2, y, centredButtonWidth, buttonHeight);
    }

    // The spinner and text are placed as one group, with the text starting 26 after the spinner's
    // left edge, which leaves a gap of 6. Centred in a width of 200 with 84 of text, the spinner
    // is at 45 and the label at 71.
    const auto t = (int) std::ceil (installingLabel.getFont().getStringWidthFloat (installingLabel.getText()));
    const auto x0 = flags == juce::Justification::centredLeft    ? margin
                    : flags == juce::Justification::centredRight ? w - t - spinnerGap
                                                                 : (w - t - spinnerGap) / 2;
    spinner.setBounds (x0, h / 2 - spinnerBox / 2, spinnerBox, spinnerBox);
    // The label takes all the width to its right, not just that of the text measured here.
    installingLabel.setBounds (x0 + spinnerGap, 0, juce::jmax (0, w - x0 - spinnerGap), h);
}
} // namespace view
