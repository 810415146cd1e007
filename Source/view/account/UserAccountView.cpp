/*
 * Keeps the visible account sub-panel in step with the login state. The constructor adds the
 * panels as hidden children and registers a callback that runs showPanelForLoginState, which
 * records its choice in currentPanel for resized to lay out. resized also rebuilds the frame path,
 * which paint uses as its clip and paintOverChildren strokes. The account is held by reference and
 * must outlive the view.
 */
#include "UserAccountView.h"

#include "AccountPanelStyle.h"
#include "online/UserAccount.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/StyleSheet.h"

namespace view
{
using namespace account_style;

namespace
{
constexpr float frameCornerRadius = 10.0f;
constexpr float frameLineWidth = 4.0f;
} // namespace

UserAccountView::UserAccountView (online::UserAccount& accountToUse, data::DataValue& showPanel)
    : UserAccountView (accountToUse, &showPanel)
{
}

UserAccountView::UserAccountView (online::UserAccount& accountToUse, data::DataValue* showPanel)
    : account (accountToUse), authentication (accountToUse), attempting (accountToUse), loggedIn (accountToUse),
      error (accountToUse)
{
    // The panels are members, so becoming children passes no ownership, and they stay hidden until
    // a state selects one.
    for (auto* panel : std::initializer_list<juce::Component*> { &authentication, &attempting, &loggedIn, &error })
        addChildComponent (panel);

    if (showPanel != nullptr)
    {
        closeButton = std::make_unique<IconButton> (makeFilledIcon (EmbeddedIcon::close), "Close");
        closeButton->setTitle ("Close");
        closeButton->removeShadows();
        closeButton->setFillColours (juce::Colours::white, juce::Colour (style::colours::text::dim), juce::Colour (style::colours::icon::pressedHover),
                                     juce::Colour (style::colours::text::primary));
        // The lambda keeps the raw pointer, so the value must live as long as this button can be
        // clicked.
        closeButton->addOnClick (handles,
                                 [showPanel] (bool clicked)
                                 {
                                     if (clicked)
                                         showPanel->setValue (false, nullptr);
                                 });
        addAndMakeVisible (*closeButton);
    }

    account.loginState.addCallback (handles, [this] (juce::var&) { showPanelForLoginState(); }, this);
}

// handles is declared before the button and the panels and would be destroyed after them, so it is
// cleared while everything the callbacks touch still exists.
UserAccountView::~UserAccountView() { handles.clear(); }

void UserAccountView::showPanelForLoginState()
{
    juce::Component* next = nullptr;
    switch (static_cast<int> (account.loginState.getValue()))
    {
        case online::UserAccount::signedOut:
            next = &authentication;
            break;
        case online::UserAccount::authenticating:
            next = &attempting;
            break;
        case online::UserAccount::signedIn:
            // Leave nothing typed behind for whoever uses the machine next.
            authentication.getPasswordPanel().clearPassword();
            next = &loggedIn;
            break;
        case online::UserAccount::networkError:
        case online::UserAccount::authenticationError:
            // Both texts are read at this moment and this view does not watch them, so they should
            // be in place before the state changes to an error.
            error.setTitle (account.errorTitle.getValue().toString());
            error.setMessage (account.errorMessage.getValue().toString());
            next = &error;
            break;
        // An unlisted state leaves next null, which hides the current panel and shows none.
        default:
            break;
    }

    // Both error states share one panel, so going from one to the other does not hide it and show
    // it again.
    if (currentPanel != nullptr && currentPanel != next)
        currentPanel->setVisible (false);
    currentPanel = next;
    if (currentPanel != nullptr)
    {
        // resized lays out only the current panel, so one that was hidden may still have an old
        // size.
        currentPanel->setBounds (getLocalBounds());
        currentPanel->setVisible (true);
    }
    // The panel fills the whole view, including the button's corner, so the button has to be
    // raised above it. Passing false leaves the keyboard focus alone.
    if (closeButton != nullptr)
        closeButton->toFront (false);
}

void UserAccountView::paint (juce::Graphics& g)
{
    g.saveState();
    // Clipping to the frame leaves the corners outside its curve unpainted.
    g.reduceClipRegion (frame);
    g.fillAll (juce::Colour (style::colours::panel::body));
    g.restoreState();
}

// Runs after the children are drawn, as they fill the view and would cover the border. The line is
// 4 wide and centred 1 pixel in, so it spans -1 to 3 and about 3 pixels show.
void UserAccountView::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (frameOutline));
    g.strokePath (frame, juce::PathStrokeType (frameLineWidth, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));
}

void UserAccountView::resized()
{
    // Adding a rectangle appends to the path, so without this each resize would leave the old
    // outline in place.
    frame.clear();
    frame.addRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                               (float) juce::jmax (0, getHeight() - 2), frameCornerRadius);
    if (currentPanel != nullptr)
        currentPanel->setBounds (getLocalBounds());
    if (closeButton != nullptr)
    {
        closeButton->setBounds (6, 6, 18, 18);
        closeButton->toFront (false);
    }
}
} // namespace view
