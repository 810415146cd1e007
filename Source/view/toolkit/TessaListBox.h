#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace view
{
/** A scrolling column of ready-made rows: the caller owns the row components and hands
    them over as a vector; they are stacked top to bottom at the width of the visible area. */
class TessaListBox : public juce::Viewport
{
public:
    /** The viewed component: stacks the rows it is given. */
    class Content final : public juce::Component
    {
    public:
        /** Null entries are skipped. The vector must outlive this list box or be replaced. */
        void setRows (std::vector<juce::Component*>* newRows) { rows = newRows; }
        std::vector<juce::Component*>* getRows() const noexcept { return rows; }

        /** Makes every row a visible child, in vector order, then lays them out. */
        void refresh();

        /** Stacks the rows at the enclosing viewport's width, narrowed by its scroll bar
            when they are taller than the view. */
        void layOut();

        /** A row that changed its height calls this to have the rows laid out again. */
        void resized() override { layOut(); }

    private:
        std::vector<juce::Component*>* rows = nullptr;
    };

    TessaListBox();
    ~TessaListBox() override;

    void setRows (std::vector<juce::Component*>* rows);
    void refresh();

    void setBackgroundColour (juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    void setDefaultScrollBarColours();

    Content& getContent() noexcept { return content; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    Content content;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessaListBox)
};
} // namespace view
