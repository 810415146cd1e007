#pragma once

#include "NotificationElement.h"
#include "data/CallbackList.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/TessaListBox.h"
#include "view/toolkit/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
}

namespace model
{
class NotificationsModel;
class NotificationModel;
} // namespace model

namespace view
{
/** The panel the root view slides in from the right while "show_notification_panel" is
    true: a header with a close button over the cards, newest first, or "No Notifications".
    Cards that arrive later grow and fade in; dismissed ones fade and collapse out, and
    dismissing removes the notification from the model without an undo step. The model and
    the value outlive the panel. */
class NotificationPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int panelWidth = 300;

    NotificationPanel (model::NotificationsModel& notifications, data::DataValue& showPanel);
    ~NotificationPanel() override;

    /** Puts the card at the top of the list, growing and fading it in when animate is set. */
    void addElement (std::unique_ptr<NotificationElement> card, bool animate);
    /** Removes the card's notification from the model and animates the card out. */
    void dismissElement (NotificationElement* card);

    int getNumElements() const noexcept { return static_cast<int> (elements.size()); }
    NotificationElement* getElement (int index) const noexcept;
    PanelHeader& getHeader() noexcept { return header; }
    TessaListBox& getListBox() noexcept { return listBox; }
    int getNumTweens() const noexcept { return static_cast<int> (tweens.size()); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void refreshRows();
    /** Fades and collapses the card, then deletes it; the model is not touched. */
    void animateOut (NotificationElement* card);
    void notificationRemovedElsewhere (model::NotificationModel* removed);
    Tween<float>& newTween (NotificationElement* card);
    void relayoutList();

    model::NotificationsModel& notifications;
    data::DataValue& showPanel;
    PanelHeader header;
    TessaListBox listBox;
    std::vector<std::unique_ptr<NotificationElement>> elements;
    std::vector<juce::Component*> rows;
    std::vector<NotificationElement*> leaving;
    struct CardTween
    {
        NotificationElement* card;
        std::unique_ptr<Tween<float>> tween;
    };
    std::vector<CardTween> tweens;
    bool constructed = false;
    data::CallbackHandles handles;
    const char ownerToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationPanel)
};
} // namespace view
