#pragma once

#include "IconButton.h"

namespace data
{
class DataValue;
}

namespace online
{
class UserAccount;
}

namespace view
{
/** The user icon of the top bar: coloured by the account's login state; a click toggles the
    boolean value that shows the user menu. The account and the value outlive the item. */
class UserAccountToolbarItem : public juce::Component
{
public:
    UserAccountToolbarItem (online::UserAccount& account, data::DataValue& menuValue);
    ~UserAccountToolbarItem() override;

    IconButton& getIconButton() noexcept { return iconButton; }

    /** The base colour of a login state. */
    static juce::Colour colourForState (int loginState);

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void recolour (int loginState);

    online::UserAccount& account;
    data::DataValue& menuValue;
    IconButton iconButton;
    data::CallbackHandles handles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserAccountToolbarItem)
};
} // namespace view
