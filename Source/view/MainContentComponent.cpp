#include "MainContentComponent.h"

#include "view/Style.h"

namespace view
{
MainContentComponent::MainContentComponent (model::Application& applicationToShow, model::Library& libraryToUse,
                                            model::Settings& settingsToUse, model::BrowserModel& browserModelToUse,
                                            online::UserAccount& userAccountToUse,
                                            data::ControllerManager& controllerManagerToUse)
    : application (applicationToShow), library (libraryToUse), settings (settingsToUse),
      browserModel (browserModelToUse), userAccount (userAccountToUse), controllerManager (controllerManagerToUse)
{
    setOpaque (true);
}

MainContentComponent::~MainContentComponent() = default;

void MainContentComponent::paint (juce::Graphics& g)
{
    const auto* style = Style::getInstance();
    g.fillAll (style != nullptr ? style->backgroundColour : juce::Colours::black);
}
} // namespace view
