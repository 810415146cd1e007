#pragma once

#include "data/CallbackList.h"
#include "data/DataValue.h"
#include "view/toolkit/Highlightable.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace view
{
/** The toggles with which a map chooses the kinds of sample file its analysis takes in,
    written into and read from a bound text value ("wav,aif,aiff"). */
class FileFormatList : public juce::Component, public Highlightable
{
public:
    struct FormatRow
    {
        std::unique_ptr<IconButton> toggle;
        std::unique_ptr<LabelButton> label;
        juce::StringArray extensions;
    };

    FileFormatList();
    ~FileFormatList() override;

    void bindValue (data::DataValue* value);
    void unbindValue();
    bool isBoundTo (const data::DataValue* value) const noexcept { return boundValue == value; }

    void storeSelection();
    void showValue (const juce::var& newValue);

    int getNumRows() const noexcept { return static_cast<int> (rows.size()); }
    const FormatRow& getRow (int index) const { return rows[(size_t) index]; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The check box of a toggle row: on (filled, with a check mark) or off (outline). */
    static std::unique_ptr<juce::Drawable> makeCheckBoxIcon (bool on);

    void highlightChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int rowHeight = 20;

private:
    void addRow (const juce::String& label, const juce::StringArray& extensions, const juce::String& tooltip);

    std::vector<FormatRow> rows;
    juce::Component content;
    juce::Viewport viewport;
    data::DataValue* boundValue = nullptr;
    data::CallbackHandles toggleHandles;
    data::CallbackHandles valueHandles;
    const char ownerTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileFormatList)
};
} // namespace view
