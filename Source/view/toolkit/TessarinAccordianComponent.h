#pragma once

#include "AccordionCollapsableView.h"

#include <unordered_map>

namespace view
{
/** A column of accordion sections laid out with the framework's stretchable layout: fixed
    sections keep their own height, stretching ones share what is left. Does not own them. */
class TessarinAccordianComponent : public juce::Component, private juce::ComponentListener
{
public:
    TessarinAccordianComponent();
    ~TessarinAccordianComponent() override;

    void addSection (AccordionCollapsableView* section, bool stretch);

    void resized() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;
    void setItemLayout (int index, bool stretch, int height);
    void layoutSections();

    struct Record
    {
        int index;
        bool stretch;
    };

    std::unordered_map<AccordionCollapsableView*, Record> records;
    std::vector<juce::Component::SafePointer<AccordionCollapsableView>> sections;
    juce::StretchableLayoutManager layout;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessarinAccordianComponent)
};
} // namespace view
