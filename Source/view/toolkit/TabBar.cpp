/*
 * Stacks owned tabs vertically and keeps their selected states in step. A click on a tab and a
 * call from outside both go through setSelectedIndex(), which updates the tabs before telling the
 * listeners.
 */
#include "TabBar.h"

namespace view
{
TabBar::TabBar() = default;

TabBar::~TabBar()
{
    // The click callbacks capture this, so they are dropped before the tabs are destroyed.
    handles.clear();
}

void TabBar::addTab (std::unique_ptr<TabButton> tab)
{
    if (tab == nullptr)
        return;

    addAndMakeVisible (*tab);
    // The first tab starts selected, without a call to onTabChanged.
    if (tabs.empty())
        tab->setSelected (true, true);

    tab->addOnClicked (handles, [this] (int index) { setSelectedIndex (index, &ownerTag); }, &ownerTag);
    tabs.push_back (std::move (tab));
    resized();
}

void TabBar::setSelectedIndex (int index, const void* sender)
{
    if (index < 0 || index >= (int) tabs.size())
        return;

    // Tabs are matched by their own getIndex(), not by position, and only those whose state
    // differs are touched.
    for (auto& tab : tabs)
        if (tab->isSelected() != (tab->getIndex() == index))
            tab->setSelected (tab->getIndex() == index, false);

    // Also called when the index was already selected; an index out of range never gets here.
    onTabChanged.call (index, sender);
}

void TabBar::addOnTabChanged (data::CallbackHandles& handleList, std::function<void (int)> callback)
{
    // The address of the caller's handle list serves as its owner tag.
    onTabChanged.addToHandleList (handleList, std::move (callback), &handleList);
}

TabButton* TabBar::getTab (int position) const
{
    return juce::isPositiveAndBelow (position, (int) tabs.size()) ? tabs[(size_t) position].get() : nullptr;
}

void TabBar::setBackground (juce::Colour colour)
{
    background = colour;
    repaint();
}

void TabBar::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void TabBar::resized()
{
    int y = 0;
    for (auto& tab : tabs)
    {
        tab->setBounds (0, y, getWidth(), tabHeight);
        y = tab->getBottom() + tabGap;
    }
}
} // namespace view
