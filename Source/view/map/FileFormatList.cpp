/*
 * Shows a scrolling column of check boxes, one per row from FileFormatChoice::makeRows, and keeps
 * it in step with a comma-separated text value. A click runs storeSelection, which writes the
 * extensions of the ticked rows to the bound value. A change reported by that value runs
 * showValue, which sets the toggles from the text. Until bindValue supplies a value, clicks alter
 * the toggles but store nothing.
 */
#include "FileFormatList.h"

#include "model/analysis/FileFormatChoice.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr int toggleSize = 16;
constexpr int labelX = 24;

constexpr const char* checkOnSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<rect fill="#000000" x="0" y="0" width="100" height="100" rx="17.188"/>
<path fill="none" stroke="#ffffff" stroke-width="12" stroke-linecap="round" stroke-linejoin="round" d="M24 52 L43 70 L77 31"/>
</svg>)";

constexpr const char* checkOffSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<rect fill="none" stroke="#000000" stroke-width="7" x="3.5" y="3.5" width="93" height="93" rx="17.188"/>
</svg>)";
} // namespace

std::unique_ptr<juce::Drawable> FileFormatList::makeCheckBoxIcon (bool on)
{
    const auto svg = juce::parseXML (juce::String (on ? checkOnSvg : checkOffSvg));
    auto drawable = svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
    // Both SVGs draw their box in pure black so that this call can swap in the outline colour; the
    // white check mark is left alone.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, juce::Colour (style::colours::outline::normal));
    return drawable;
}

FileFormatList::FileFormatList()
{
    for (const auto& row : analysis::FileFormatChoice::makeRows())
        addRow (row.label, row.extensions, row.tooltip);

    // False keeps ownership here: content is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);
}

FileFormatList::~FileFormatList()
{
    // The callbacks capture this, so they are dropped while the rows and the bound pointer still
    // exist.
    toggleHandles.clear();
    valueHandles.clear();
}

void FileFormatList::addRow (const juce::String& label, const juce::StringArray& extensions, const juce::String& tooltip)
{
    FormatRow row;
    row.extensions = extensions;
    row.toggle = std::make_unique<IconButton> (makeCheckBoxIcon (true), makeCheckBoxIcon (false), tooltip);
    row.toggle->setTitle (label);
    row.toggle->removeShadows();
    row.toggle->setToggleable (true);
    row.toggle->addOnClick (toggleHandles, [this] (bool) { storeSelection(); });
    // The label is given a reference to the toggle. The toggle lives on the heap, so its address
    // survives moving the row into the vector and the vector growing.
    row.label = std::make_unique<LabelButton> (*row.toggle, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
    row.label->setText (label, juce::dontSendNotification);
    row.label->setFont (style::fonts::main (19.2f));
    content.addAndMakeVisible (*row.toggle);
    content.addAndMakeVisible (*row.label);
    rows.push_back (std::move (row));
}

void FileFormatList::bindValue (data::DataValue* value)
{
    // The old callback goes first, so two values cannot drive the toggles at once. The pointer is
    // not owned: unbind before the value is destroyed.
    unbindValue();
    boundValue = value;
    if (boundValue != nullptr)
        boundValue->addCallback (valueHandles, [this] (juce::var& newValue) { showValue (newValue); }, &ownerTag);
}

void FileFormatList::unbindValue()
{
    valueHandles.clear();
    boundValue = nullptr;
}

void FileFormatList::storeSelection()
{
    if (boundValue == nullptr)
        return;

    // Ticked rows holding {aif, aiff} and {wav} give "aif,aiff,wav", in row order; no ticked row
    // gives an empty string.
    juce::StringArray chosen;
    for (const auto& row : rows)
        if (row.toggle->getToggleState())
            chosen.addArray (row.extensions);
    boundValue->setValue (chosen.joinIntoString (","), &ownerTag);
}

void FileFormatList::showValue (const juce::var& newValue)
{
    const auto tokens = juce::StringArray::fromTokens (newValue.toString(), ",", {});
    for (auto& row : rows)
    {
        // One matching extension, in either case, ticks the whole row: "AIF" alone ticks a row of
        // {aif, aiff}, and the next store then writes both. A token no row knows is ignored here
        // and lost at that store.
        auto on = false;
        for (const auto& token : tokens)
            on = on || row.extensions.contains (token, true);
        if (row.toggle->getToggleState() != on)
            row.toggle->setToggleState (on, true, false);
    }
}

void FileFormatList::paint (juce::Graphics& g)
{
    if (! highlighted)
        return;
    g.setColour (juce::Colour (style::colours::accent::marker));
    // The 2 px stroke is centred on its path, so insetting by 1 px keeps it inside the bounds.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 6.0f, 2.0f);
}

void FileFormatList::resized()
{
    viewport.setBounds (getLocalBounds());
    // Room for the scroll bar is set aside even when it is hidden, so the rows keep their width
    // when it appears.
    const auto width = viewport.getWidth() - viewport.getScrollBarThickness();
    content.setSize (width, rowHeight * getNumRows());
    for (int i = 0; i < getNumRows(); ++i)
    {
        auto& row = rows[(size_t) i];
        // A 16 px box placed 2 px down is centred in the 20 px row, and ends at x = 22, just short
        // of the label at 24.
        row.toggle->setBounds (6, rowHeight * i + 2, toggleSize, toggleSize);
        row.label->setBounds (labelX, rowHeight * i, std::max (0, width - labelX), rowHeight);
    }
}
} // namespace view
