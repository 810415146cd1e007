/*
 * Puts together the store window and reacts to what happens in it. The constructor builds the
 * children and subscribes to the shared model, so requests for details, messages and the account
 * panel's state arrive as callbacks and not as direct calls between views. Two tweens hold the
 * slide amounts, and their step functions turn these into positions, alpha and visibility. A
 * dropped package is checked here, installed by the model in the background, and its outcome
 * returns through the same notification callback that feeds the toasts.
 */
#include "ExpansionBrowserMain.h"

#include "model/content/ExpansionInstaller.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int browserHeaderHeight = 50;
constexpr int sidebarWidth = 230;
constexpr int accountPanelSize = 400;
// Speeds are the inverse of a duration: a full run from 0 to 1 takes 1 / 3.33 = 0.3 for the
// account panel and 1 / 2.5 = 0.4 for the details.
constexpr float accountSpeed = 3.3333333f;
constexpr float detailsSpeed = 2.5f;
constexpr int toastAreaWidth = 600;
constexpr int toastAreaHeight = 300;
constexpr int detailsStartGap = 20;
} // namespace

bool isAcceptedPackageExtension (const juce::String& extension)
{
    auto text = extension.toLowerCase();
    // "Pack.EXW" and ".exw" both become "exw". A bare "exw" must skip this step, because
    // fromFirstOccurrenceOf gives an empty string when there is no dot.
    if (text.containsChar ('.'))
        text = text.fromFirstOccurrenceOf (".", false, false);
    for (const auto* accepted : model::expansionInstallerExtensions)
        if (text == accepted)
            return true;
    return false;
}

ExpansionBrowserMain::ExpansionBrowserMain (model::ExpansionManagerModel& modelToUse, online::UserAccount& accountToUse)
    : model (&modelToUse), account (&accountToUse)
{
    attachTo (this);
    getDialog().setAlwaysOnTop (true);
    accountTween.setValue (0.0f);
    detailsTween.setValue (0.0f);
    model->setStoreViewOpen (true);

    header = std::make_unique<ExpansionBrowserHeader> (*account, model->showUserAccountPanel);
    addAndMakeVisible (*header);
    sidebar = std::make_unique<ExpansionBrowserSidebar> (*model);
    addAndMakeVisible (*sidebar);
    content = std::make_unique<ExpansionBrowserContent> (*model, *account);
    addAndMakeVisible (*content);

    toasts = std::make_unique<ToastNotificationDisplay>();
    // The toast area covers a large corner of the window, so it lets clicks through to the views
    // beneath while the toasts inside it can still be clicked.
    toasts->setInterceptsMouseClicks (false, true);
    toasts->setAlwaysOnTop (true);
    addAndMakeVisible (*toasts);

    detailsBackdrop = std::make_unique<juce::DrawableRectangle>();
    detailsBackdrop->setFill (juce::Colours::black.interpolatedWith (juce::Colours::white, 0.1f).withAlpha ((juce::uint8) 0x99));
    detailsBackdrop->setInterceptsMouseClicks (true, false);
    addChildComponent (*detailsBackdrop);
    // Clicks on the backdrop reach this view's mouseDown through the listener, which is why that
    // method compares the event's component.
    detailsBackdrop->addMouseListener (this, false);

    // The model's handlers are added after the toasts and the backdrop exist, since they use both
    // without a null check.
    model->onShowItemDetails.addToHandleList (handles, [this] (Item& item, Item::Type type) { showDetails (item, type); }, &ownerToken);
    model->onItemDeleting.addToHandleList (handles,
                                           [this] (model::ExpansionManagerModel::ExpansionItemDeleting& deleting)
                                           {
                                               if (details != nullptr && details->shows (&deleting.item, deleting.type))
                                                   details.reset();
                                           },
                                           &ownerToken);
    model->onNotification.addToHandleList (handles,
                                           [this] (model::ExpansionManagerModel::NotificationType type, juce::String text)
                                           {
                                               const auto kind = (int) type;
                                               toasts->showNotification (kind >= 0 && kind <= 3 ? kind : 1, text);
                                           },
                                           &ownerToken);

    accountPanel = std::make_unique<UserAccountView> (*account, model->showUserAccountPanel);
    accountBlocker = std::make_unique<BackgroundBlocker> (*accountPanel, juce::Rectangle<int> (accountPanelSize, accountPanelSize));
    addChildComponent (*accountBlocker);
    // Sent without a tag: the view's own handler below must hear it to slide the panel out.
    accountBlocker->addOnClick (handles, [this] { model->showUserAccountPanel.setValue (false, nullptr); });

    // The value is the single source of the panel's state: whoever writes it starts the slide from
    // wherever the tween stands, so reversing halfway does not jump.
    model->showUserAccountPanel.addCallback (handles,
                                             [this] (juce::var& show)
                                             {
                                                 accountTween.animateToAtSpeed ((bool) show ? 1.0f : 0.0f, accountSpeed,
                                                                                [this] (float& v) { onAccountPanelStep (v); });
                                             },
                                             &ownerToken);
}

// The order matters. The listener comes off while the backdrop still exists, and the handles are
// cleared before the toasts and details their callbacks use. The model hears of the closing before
// that, so a callback it triggers still finds those objects. The blocker refers to the account
// panel and therefore goes first of the two.
ExpansionBrowserMain::~ExpansionBrowserMain()
{
    content.reset();
    if (detailsBackdrop != nullptr)
        detailsBackdrop->removeMouseListener (this);
    model->setStoreViewOpen (false);
    handles.clear();
    installOverlay.reset();
    detailsBackdrop.reset();
    details.reset();
    accountBlocker.reset();
    accountPanel.reset();
    toasts.reset();
    sidebar.reset();
    header.reset();
    attachTo (nullptr);
}

void ExpansionBrowserMain::onAccountPanelStep (float value)
{
    accountBlocker->setVisible (value > 0.0f);
    accountBlocker->setAlpha (value);
    // Details opened later are added above the blocker, so it has to be raised again. Siblings
    // marked as always on top, such as the toasts, stay above it, and false leaves the keyboard
    // focus alone.
    if (value > 0.0f)
        accountBlocker->toFront (false);
}

void ExpansionBrowserMain::visibilityChanged()
{
    if (! model->isAvailableListRequested())
        model->refreshAvailableExpansions();
}

// Replaces any details already shown. The direct placeDetails call positions the new panel at the
// current amount before the tween's first step: below the window at 0, or in the centre if another
// item was fully open.
void ExpansionBrowserMain::showDetails (Item& item, Item::Type type)
{
    details = std::make_unique<ExpansionItemDetails> (*model, item, type);
    addAndMakeVisible (*details);
    details->onClose = [this] { closeDetails(); };
    placeDetails();
    detailsTween.animateToAtSpeed (1.0f, detailsSpeed, [this] (float&) { placeDetails(); });
}

// The panel object is kept, as it must stay visible while it slides out; at amount 0 it rests
// below the window.
void ExpansionBrowserMain::closeDetails()
{
    detailsTween.animateToAtSpeed (0.0f, detailsSpeed, [this] (float&) { placeDetails(); });
}

void ExpansionBrowserMain::placeDetails()
{
    const auto e = easeInOutQuad (detailsTween.getValue());
    if (details != nullptr)
    {
        const auto w = getWidth(), h = getHeight();
        // The starting centre puts the panel's top edge 20 pixels below the window. With a height
        // of 600 and a panel of 400, y0 is 600 + 200 + 20 = 820; the centre then moves to 300 at e
        // = 1 and passes 560 at e = 0.5.
        const auto y0 = h + details->getHeight() / 2 + detailsStartGap;
        details->setCentrePosition (juce::roundToInt ((float) w / 2.0f), juce::roundToInt ((float) y0 + (float) (h / 2 - y0) * e));
    }
    detailsBackdrop->setAlpha (e);
    detailsBackdrop->setVisible (e > 0.0f);
}

void ExpansionBrowserMain::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == detailsBackdrop.get() && details != nullptr)
        closeDetails();
}

void ExpansionBrowserMain::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
}

void ExpansionBrowserMain::paintOverChildren (juce::Graphics& g)
{
    if (header == nullptr)
        return;

    // Both gradient points share x = 0, so the shade runs straight down, from about a tenth black
    // to clear over four pixels.
    const auto shade = [&] (float y)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x1a), 0.0f, y,
                                                 juce::Colours::transparentBlack, 0.0f, y + 4.0f, false));
        g.fillRect (0.0f, y, (float) getWidth(), 4.0f);
    };
    shade (0.0f);
    shade ((float) header->getY());
}

// Needs the children built by the constructor, except the overlay, which exists just during a
// drag. At 900 by 600 the sidebar gets 230 by 550, the content 670 by 550 and the toasts the
// bottom right 600 by 300. The limits keep sizes from going negative: at a width of 100 the
// sidebar takes it all and the content gets 0.
void ExpansionBrowserMain::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto t = std::min (h, browserHeaderHeight);
    const auto r = h - t;
    const auto s = std::min (w, sidebarWidth);
    header->setBounds (0, 0, w, t);
    sidebar->setBounds (0, t, s, r);
    content->setBounds (s, t, w - s, r);
    detailsBackdrop->setRectangle (juce::Parallelogram<float> (getLocalBounds().toFloat()));
    placeDetails();
    if (installOverlay != nullptr)
        installOverlay->setBounds (getLocalBounds());
    accountBlocker->setBounds (getLocalBounds());
    const auto tw = juce::jlimit (0, toastAreaWidth, w), th = juce::jlimit (0, toastAreaHeight, h);
    toasts->setBounds (w - tw, h - th, tw, th);
}

bool ExpansionBrowserMain::isAcceptablePackage (const juce::StringArray& files)
{
    if (files.isEmpty() || files[0].isEmpty())
        return false;
    const juce::File file (files[0]);
    return file.existsAsFile() && isAcceptedPackageExtension (file.getFileExtension());
}

bool ExpansionBrowserMain::isInterestedInFileDrag (const juce::StringArray& files)
{
    return isAcceptablePackage (files);
}

void ExpansionBrowserMain::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (! isAcceptablePackage (files))
    {
        installOverlay.reset();
        return;
    }
    if (installOverlay != nullptr)
        return;

    installOverlay = std::make_unique<InstallLocalExpansionOverlay>();
    // The overlay takes no mouse input, so it does not become the component under the pointer and
    // the drag stays with this view.
    installOverlay->setInterceptsMouseClicks (false, false);
    installOverlay->setAlwaysOnTop (true);
    addAndMakeVisible (*installOverlay);
    installOverlay->setBounds (getLocalBounds());
}

void ExpansionBrowserMain::fileDragExit (const juce::StringArray&)
{
    installOverlay.reset();
}

void ExpansionBrowserMain::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop is not followed by fileDragExit, so the overlay has to be removed here, before the
    // early returns.
    installOverlay.reset();
    if (files.isEmpty() || files[0].isEmpty() || ! juce::File (files[0]).existsAsFile())
        return;

    const juce::File file (files[0]);
    if (! isAcceptedPackageExtension (file.getFileExtension()))
    {
        model->onNotification.call (model::ExpansionManagerModel::Error, "Failed to install expansion: Invalid file", nullptr);
        return;
    }

    // Unpacking a large package takes seconds: it runs on the model's worker, and only the
    // outcome comes back here.
    model->installFromFileInBackground (file, {},
                                        [this, alive = lifetimeGuard.getWeakPtr()] (const juce::String& error)
                                        {
                                            // The window may have been closed during the
                                            // installation; the expired guard then keeps the
                                            // callback from touching the destroyed view.
                                            if (alive.expired())
                                                return;
                                            if (error.isEmpty())
                                                model->onNotification.call (model::ExpansionManagerModel::Success,
                                                                            "Expansion installed successfully.", nullptr);
                                            else
                                                model->onNotification.call (model::ExpansionManagerModel::Error,
                                                                            "Failed to install expansion: " + error, nullptr);
                                        });
}
} // namespace view
