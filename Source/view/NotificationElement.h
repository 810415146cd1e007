#pragma once

#include "data/CallbackList.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace model
{
class NotificationModel;
}

namespace view
{
/** The time of a card: the time of day (zero-padded minutes, "9:05 am") for stamps less than
    a day old or in the future, else the date ("21st May", with the year when it is not the
    current one). */
juce::String formatNotificationTime (juce::Time stamp, juce::Time now = juce::Time::getCurrentTime());

/** One notification card: title, message, time, an optional web link and a Dismiss button.
    Its texts are copied at construction, so the card outlives its notification safely. */
class NotificationElement : public juce::Component
{
public:
    enum Type
    {
        info = 0,
        warning = 1,
        error = 2
    };

    explicit NotificationElement (model::NotificationModel& model);
    ~NotificationElement() override;

    /** "error" 2, "warning" 1, anything else 0. */
    static int typeFromText (const juce::String& text);
    /** The card colour of a type: its base colour darkened and more saturated. */
    static juce::Colour colourForType (int type);
    /** Only web addresses are offered as links. */
    static bool isShownLink (const juce::String& url);

    model::NotificationModel* getModel() const noexcept { return model; }
    /** The notification is gone from the model; the card stays until its animation ends. */
    void forgetModel() noexcept { model = nullptr; }

    /** While set, the panel's animation owns the card's height and layout leaves it alone. */
    void setAnimatedHeight (int height);
    void clearAnimatedHeight();
    /** The height the card's content needs at its current width. */
    int getNaturalHeight() const noexcept { return naturalHeight; }

    int getType() const noexcept { return type; }
    juce::Colour getTypeColour() const noexcept { return typeColour; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::TextEditor& getMessageEditor() const noexcept { return messageEditor; }
    const juce::Label& getTimeLabel() const noexcept { return timeLabel; }
    Button* getLinkButton() const noexcept { return linkButton.get(); }
    IconButton& getDismissButton() noexcept { return *dismissButton; }

    std::function<void()> onDismiss;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    model::NotificationModel* model;
    juce::Label titleLabel;
    juce::TextEditor messageEditor;
    juce::Label timeLabel;
    int type = info;
    juce::Colour typeColour;
    juce::String linkUrl;
    std::unique_ptr<IconButton> dismissButton;
    std::unique_ptr<Button> linkButton;
    juce::Rectangle<int> card;
    int naturalHeight = 0;
    bool heightAnimated = false;
    data::CallbackHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationElement)
};
} // namespace view
