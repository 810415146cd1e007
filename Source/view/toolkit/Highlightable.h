#pragma once

namespace view
{
/** The change marker of editors whose content differs from what is stored: whoever changes
    the flag stores it and then calls highlightChanged. */
class Highlightable
{
public:
    virtual ~Highlightable() = default;

    virtual void highlightChanged() = 0;

    void setHighlighted (bool shouldHighlight)
    {
        highlighted = shouldHighlight;
        highlightChanged();
    }

    bool highlighted = false;
};
} // namespace view
