/*
 * Stacks sections vertically and lays them out again when one changes its own height. Each
 * section's position in the list doubles as its item index in the layout manager. A listener
 * callback turns a section's new height into a layout rule and then runs layoutSections(), which
 * sets the bounds of them all.
 */
#include "TessarinAccordianComponent.h"

namespace view
{
namespace
{
constexpr int minimumHeight = AccordionCollapsableView::headerHeight;
constexpr int fixedMaximum = 150;
} // namespace

TessarinAccordianComponent::TessarinAccordianComponent() = default;

TessarinAccordianComponent::~TessarinAccordianComponent()
{
    // Sections may outlive this component, so it unregisters from those left; deleted ones read as
    // null.
    for (auto& section : sections)
        if (section != nullptr)
            section->removeComponentListener (this);
}

void TessarinAccordianComponent::addSection (AccordionCollapsableView* section, bool stretch)
{
    if (section == nullptr)
        return;

    section->addComponentListener (this);
    const auto index = (int) sections.size();
    records[section] = { index, stretch };
    sections.emplace_back (section);
    // Negative sizes are proportions in JUCE: -1.0 allows the whole height. A fixed section starts
    // at header height and may take up to 150 until it first resizes itself.
    if (stretch)
        layout.setItemLayout (index, minimumHeight, -1.0, -1.0);
    else
        layout.setItemLayout (index, minimumHeight, fixedMaximum, minimumHeight);
    addAndMakeVisible (section);
}

void TessarinAccordianComponent::setItemLayout (int index, bool stretch, int height)
{
    if (stretch)
        layout.setItemLayout (index, minimumHeight, -1.0, -1.0);
    else
        layout.setItemLayout (index, height, height, height);
}

void TessarinAccordianComponent::layoutSections()
{
    // Keeps the setBounds() calls below from coming back through componentMovedOrResized() as if a
    // section had resized itself.
    layingOut = true;
    std::vector<juce::Component*> components;
    // Deleted sections stay in as null, so later indices still match the layout items.
    for (auto& section : sections)
        components.push_back (section.getComponent());
    layout.layOutComponents (components.data(), (int) components.size(), 0, 0, getWidth(), getHeight(), true, true);

    int y = 0;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto size = layout.getItemCurrentAbsoluteSize ((int) i);
        auto height = size;
        // The last section fills the remainder: with 300 pixels and sizes 100 and 50, it gets 200.
        if (i + 1 == sections.size() && height < getHeight() - y)
            height = getHeight() - y;
        if (auto* section = sections[i].getComponent())
            section->setBounds (0, y, getWidth(), height);
        y += size;
    }
    layingOut = false;
}

void TessarinAccordianComponent::resized()
{
    layoutSections();
}

void TessarinAccordianComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || layingOut)
        return;

    const auto found = records.find (dynamic_cast<AccordionCollapsableView*> (&component));
    if (found == records.end())
        return;

    setItemLayout (found->second.index, found->second.stretch, component.getHeight());
    layoutSections();
}

void TessarinAccordianComponent::componentBeingDeleted (juce::Component& component)
{
    // Component's destructor sends this when the derived part is already gone, so dynamic_cast
    // would fail. The pointer serves just as a lookup key.
    records.erase (static_cast<AccordionCollapsableView*> (&component));
}
} // namespace view
