#pragma once

#include "view/toolkit/HelpSection.h"
#include "view/toolkit/RandomButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace model
{
class Application;
class BrowserModel;
class ResourcePath;
} // namespace model

namespace view
{
/** The browser's "Random" section: four buttons that load a random loop, drum kit, sequence
    or a loop spliced from two, each as one undo step. A pick that loads nothing leaves no
    step behind, and says why in the editor's dialog. Message thread only. */
class BrowserRandomView : public juce::Component, public HelpSectionSource
{
public:
    BrowserRandomView (model::BrowserModel& browserModel, model::Application& application);
    ~BrowserRandomView() override;

    void loadRandomLoop();
    void loadRandomDrumKit();
    void loadRandomSequence();
    void loadRandomSplicedLoop();

    const std::vector<std::unique_ptr<RandomButton>>& getButtons() const noexcept { return buttons; }

    std::unique_ptr<HelpSection> getHelpSection() override;

    static constexpr int viewHeight = 120;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void load (const juce::String& stepName, const model::ResourcePath& drumKit, const model::ResourcePath& sequence,
               const juce::String& whatIsMissing);
    void loadLoop (bool fromSameLoop);

    model::BrowserModel& browserModel;
    model::Application& application;
    std::vector<std::unique_ptr<RandomButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserRandomView)
};
} // namespace view
