/*
 * Keeps a stack of notification cards in step with the model and animates them in and out. A
 * watcher on the model feeds arrivals to addElement and outside removals to
 * notificationRemovedElsewhere, while a card's own dismissal goes through dismissElement; both
 * ways of leaving end in animateOut, which deletes the card when its tween finishes. The elements
 * vector owns the cards, rows is the raw-pointer copy the list box reads, and leaving marks cards
 * already on their way out. Finished tweens are freed later from the timer, not from their own
 * callbacks.
 */
#include "NotificationPanel.h"

#include "StyleSheet.h"
#include "data/DataValue.h"
#include "data/UndoManager.h"
#include "model/online/NotificationsModel.h"

namespace view
{
namespace
{
constexpr float animationTime = 0.3f;
constexpr float growTime = 0.1f;
constexpr float fadeOutTime = 0.2f;
constexpr int listTopGap = 8;
constexpr int listInset = 4;
constexpr float emptyTextHeight = 19.2f;
constexpr juce::uint8 emptyTextAlpha = 0x33;
constexpr juce::uint8 underlineAlpha = 0x1a;
} // namespace

NotificationPanel::NotificationPanel (model::NotificationsModel& notificationsToUse, data::DataValue& showPanelToUse)
    : notifications (notificationsToUse),
      showPanel (showPanelToUse),
      header ("Notifications", [this] { showPanel.setValue (false, &ownerToken); })
{
    setOpaque (true);
    setTitle ("Notifications");
    setFocusContainerType (FocusContainerType::focusContainer);
    addAndMakeVisible (header);

    listBox.setDefaultScrollBarColours();
    listBox.setBackgroundColour (juce::Colour (style::colours::panel::body));
    listBox.setScrollBarsShown (true, false);
    listBox.setRows (&rows);
    addChildComponent (listBox);

    // Cards added while constructed is still false appear at once; those that arrive after it is
    // set grow and fade in.
    notifications.watchChildrenOfType<model::NotificationModel> (
        handles, [this] (model::NotificationModel* added)
        { addElement (std::make_unique<NotificationElement> (*added), constructed); },
        [this] (model::NotificationModel* removed) { notificationRemovedElsewhere (removed); }, &ownerToken);
    constructed = true;
}

NotificationPanel::~NotificationPanel()
{
    // The model callbacks go first so that none reaches a panel being torn down. The tweens are
    // stopped before they are freed because their callbacks capture this and raw card pointers.
    // The list box lets go of rows here because rows is declared after it and so is destroyed
    // before it.
    handles.clear();
    stopTimer();
    for (auto& entry : tweens)
        entry.tween->stop();
    tweens.clear();
    listBox.setRows (nullptr);
}

NotificationElement* NotificationPanel::getElement (int index) const noexcept
{
    // Index 0 is the newest card; an index outside the list gives null.
    if (index < 0 || index >= getNumElements())
        return nullptr;
    return elements[static_cast<size_t> (index)].get();
}

void NotificationPanel::refreshRows()
{
    // The list box was given the address of rows once, in the constructor, so the vector is
    // refilled in place and the box told to read it again. Every change to elements needs this, or
    // rows would keep pointers to deleted cards.
    rows.clear();
    for (auto& element : elements)
        rows.push_back (element.get());
    listBox.refresh();
}

void NotificationPanel::relayoutList()
{
    listBox.getContent().layOut();
}

Tween<float>& NotificationPanel::newTween (NotificationElement* card)
{
    tweens.push_back ({ card, std::make_unique<Tween<float>> (*this) });
    return *tweens.back().tween;
}

void NotificationPanel::addElement (std::unique_ptr<NotificationElement> card, bool animate)
{
    auto* added = card.get();
    added->onDismiss = [this, added] { dismissElement (added); };
    elements.insert (elements.begin(), std::move (card));
    refreshRows();

    // The first card reveals the list, and the repaint takes away the "No Notifications" text.
    if (elements.size() == 1)
    {
        listBox.setVisible (true);
        repaint();
    }

    if (! animate)
        return;

    added->setAlpha (0.0f);
    const auto h = added->getHeight();
    newTween (added).start (
        0.0f, animationTime, animationTime,
        [this, added, h] (float& t)
        {
            // The card first grows, unseen, to make room: with h = 60, t = 0.05 gives 0.05 / 0.1 *
            // 60 = 30 pixels.
            if (t <= growTime)
            {
                added->setAnimatedHeight (static_cast<int> (t / growTime * static_cast<float> (h)));
                relayoutList();
                return;
            }
            // A frame seldom lands exactly on growTime, so the first one after it sets the full
            // height. The fade then fills the remaining time: t = 0.2 gives (0.2 - 0.1) / 0.2, an
            // alpha of one half.
            if (added->getHeight() != h)
            {
                added->setAnimatedHeight (h);
                relayoutList();
            }
            added->setAlpha ((t - growTime) / (animationTime - growTime));
        },
        [this, added, h] (float&)
        {
            added->clearAnimatedHeight();
            if (added->getHeight() != h)
            {
                added->setSize (added->getWidth(), h);
                relayoutList();
            }
            added->setAlpha (1.0f);
            // The tween is still inside its own callback here, so it is left for timerCallback to
            // free.
            startTimer (1);
        });
}

void NotificationPanel::dismissElement (NotificationElement* card)
{
    const auto found = std::find_if (elements.begin(), elements.end(), [card] (auto& e) { return e.get() == card; });
    // A card that is unknown or already leaving is ignored, so a second click starts no second
    // animation.
    if (found == elements.end() || std::find (leaving.begin(), leaving.end(), card) != leaving.end())
        return;

    // A card without a model, such as one whose notification was removed elsewhere, skips the
    // removal and is only animated out.
    if (auto* model = card->getModel())
    {
        card->forgetModel();
        const auto index = notifications.indexOfChildGroup (model);
        if (index >= 0)
        {
            // Dismissing is never an undo step.
            const data::ScopedUndoSuspend suspend (notifications.getUndoManager());
            notifications.removeChildGroup (index, &ownerToken);
        }
    }
    animateOut (card);
}

void NotificationPanel::notificationRemovedElsewhere (model::NotificationModel* removed)
{
    for (auto& element : elements)
    {
        if (element->getModel() != removed)
            continue;
        element->forgetModel();
        if (std::find (leaving.begin(), leaving.end(), element.get()) == leaving.end())
            animateOut (element.get());
        return;
    }
}

void NotificationPanel::animateOut (NotificationElement* card)
{
    // From here until the end callback the card stays in elements, and its entry in leaving keeps
    // a further dismissal or model removal from animating it again.
    leaving.push_back (card);
    card->setInterceptsMouseClicks (false, false);
    const auto h = card->getHeight();

    // Ends the card's appearance if it still runs: its callbacks would outlive the card.
    for (auto& entry : tweens)
        if (entry.card == card)
            entry.tween->stop();

    newTween (card).start (
        0.0f, animationTime, animationTime,
        [this, card, h] (float& t)
        {
            if (t <= fadeOutTime)
            {
                // The alpha is rounded to steps of 1/255: t = 0.1 gives 0.5 * 255 = 127.5, rounded
                // to 128, so 128 / 255.
                card->setAlpha (static_cast<float> (juce::roundToInt ((1.0f - t / fadeOutTime) * 255.0f)) / 255.0f);
                return;
            }
            card->setVisible (false);
            // The last 0.1 of the run collapses the hidden card so the ones below move up: with h
            // = 60, t = 0.25 leaves about 30 pixels.
            card->setAnimatedHeight (static_cast<int> ((1.0f - (t - fadeOutTime) / (animationTime - fadeOutTime))
                                                       * static_cast<float> (h)));
            relayoutList();
        },
        [this, card] (float&)
        {
            leaving.erase (std::remove (leaving.begin(), leaving.end(), card), leaving.end());
            // This deletes the card, so nothing after it may use the pointer. The rows are rebuilt
            // straight away because they still hold it.
            elements.erase (std::remove_if (elements.begin(), elements.end(), [card] (auto& e) { return e.get() == card; }),
                            elements.end());
            refreshRows();
            if (elements.empty())
            {
                listBox.setVisible (false);
                repaint();
            }
            startTimer (1);
        });
}

void NotificationPanel::timerCallback()
{
    stopTimer();
    tweens.erase (std::remove_if (tweens.begin(), tweens.end(), [] (auto& entry) { return ! entry.tween->isRunning(); }),
                  tweens.end());
}

void NotificationPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    header.setBounds (0, 0, w, PanelHeader::headerHeight);
    const auto top = header.getBottom() + listTopGap;
    // The limits keep the size from going negative and the top within the panel when the panel is
    // smaller than its header and gaps.
    listBox.setBounds (listInset, juce::jmin (h - listInset, top), juce::jmax (0, w - 2 * listInset),
                       juce::jmax (0, (h - listInset) - top));
}

void NotificationPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));

    g.setColour (juce::Colours::black.withAlpha (underlineAlpha));
    g.fillRect (header.getX(), header.getBottom() + 1, header.getWidth(), 1);

    // Cards still fading out count as elements, so the text appears only after the last one has
    // collapsed.
    if (! elements.empty())
        return;
    g.setColour (juce::Colour (style::colours::text::primary).withAlpha (emptyTextAlpha));
    g.setFont (style::fonts::main (emptyTextHeight));
    const auto top = header.getBottom();
    g.drawFittedText ("No Notifications", 0, top, getWidth(), juce::jmax (0, getHeight() - top),
                      juce::Justification::centred, 1, 1.0f);
}
} // namespace view
