#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class ControllerManager;
}

namespace model
{
class Application;
class BrowserModel;
class Library;
class Settings;
} // namespace model

namespace online
{
class UserAccount;
}

namespace view
{
/** The root view of one Application: the bars and panels of the editor. */
class MainContentComponent : public juce::Component
{
public:
    MainContentComponent (model::Application& application, model::Library& library, model::Settings& settings,
                          model::BrowserModel& browserModel, online::UserAccount& userAccount,
                          data::ControllerManager& controllerManager);
    ~MainContentComponent() override;

    void paint (juce::Graphics& g) override;

    model::Application& getApplication() noexcept { return application; }

private:
    model::Application& application;
    model::Library& library;
    model::Settings& settings;
    model::BrowserModel& browserModel;
    online::UserAccount& userAccount;
    data::ControllerManager& controllerManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
} // namespace view
