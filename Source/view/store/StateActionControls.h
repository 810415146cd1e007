#pragma once

#include "data/CallbackList.h"
#include "data/LifetimeGuard.h"
#include "model/online/ExpansionManagerModel.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/Spinner.h"

namespace view
{
/** The install arrow of the store's buttons, 300 by 300 units in the fill placeholder colour. */
std::unique_ptr<juce::Drawable> makeInstallIcon();

/** Where the user acts on one expansion: INSTALL, INSTALLING..., UPDATE or UNINSTALL, whichever
    fits the item's state. The controls never change the item; they follow its reports. */
class StateActionControls : public juce::Component
{
public:
    using Item = model::ExpansionManagerModel::ExpansionItem;

    enum class Mode : int
    {
        Normal = 0,
        UpdateOnly = 1
    };

    enum class State : int
    {
        NotInstalled,
        Installing,
        Installed,
        UpdateAvailable
    };

    StateActionControls (model::ExpansionManagerModel& model, Item& item, Item::Type type);
    ~StateActionControls() override;

    void setState (State newState);
    void refreshState();
    void setMode (Mode newMode);
    void setJustification (juce::Justification newJustification);

    State getState() const noexcept { return state; }
    Mode getMode() const noexcept { return mode; }

    Button2& getInstallButton() noexcept { return installButton; }
    Button2& getUpdateButton() noexcept { return updateButton; }
    Button2& getUninstallButton() noexcept { return uninstallButton; }
    const juce::Label& getInstallingLabel() const noexcept { return installingLabel; }
    const Spinner& getSpinner() const noexcept { return spinner; }

    /** The confirmation's message for an expansion of the given name. */
    static juce::String uninstallMessage (const juce::String& name);

    void resized() override;

private:
    void askToUninstall();
    void postUninstall();

    model::ExpansionManagerModel* model;
    Item* item;
    Item::Type itemType;
    Mode mode = Mode::Normal;
    juce::Justification justification = juce::Justification::centred;
    Button2 installButton, updateButton;
    juce::Label installingLabel;
    Spinner spinner;
    Button2 uninstallButton;
    State state = State::Installed;
    data::LifetimeGuardRAII lifetimeGuard;
    data::CallbackHandles handles;
};
} // namespace view
