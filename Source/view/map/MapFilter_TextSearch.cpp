/*
 * Turns typed text into a text filter on the map's model, matched against file names, folder names
 * or both. A committed edit, the search button and a changed mode box all lead to applySearch,
 * which replaces the filter and starts a short stripe animation under the field. The timer
 * advances the animation and paint draws it. When the model reports that no text filter is active,
 * the field is emptied.
 */
#include "MapFilter_TextSearch.h"

#include "model/map/MapFilterModel.h"
#include "view/StyleSheet.h"
#include "view/map/MapFilterIcons.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"

namespace view
{
namespace
{
constexpr float fieldFontHeight = 19.2f;
constexpr float searchCaptionFontHeight = 16.0f;
// 76 of 255, so about 30 percent opaque.
constexpr juce::uint8 disabledOutlineAlpha = 0x4c;
constexpr float boxCorner = 5.0f;
constexpr float stripePeriod = 0.4f;
// Two checks of 20 pixels, one of each colour, so the pattern looks the same after a full travel
// and can wrap without a jump.
constexpr int stripeTravel = 40;
const juce::Colour stripeLight { 0x33ffffff };
const juce::Colour stripeBlue { 0xff87cefa };

std::unique_ptr<LabelButton> makeCaption (IconButton& toggle, const char* text)
{
    auto caption = std::make_unique<LabelButton> (toggle, juce::Colour (style::colours::text::primary), juce::Colour (style::colours::text::highlight));
    caption->setText (text, juce::dontSendNotification);
    caption->setFont (style::fonts::panel (searchCaptionFontHeight));
    caption->setJustificationType (juce::Justification::centredLeft);
    return caption;
}
} // namespace

MapFilter_TextSearch::MapFilter_TextSearch (model::MapFilterModel* filterModel, const juce::String& placeholderText)
    : model (filterModel), placeholder (placeholderText)
{
    setTitle ("Keyword Search");

    searchField.setTitle ("Keyword");
    searchField.setName ("Keyword");
    searchField.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    searchField.setColour (juce::Label::textWhenEditingColourId, juce::Colour (style::colours::text::primary));
    searchField.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    searchField.setFont (style::fonts::main (fieldFontHeight));
    searchField.setText (placeholder, juce::dontSendNotification);
    // A single click starts editing, and losing the focus commits the text rather than discarding
    // it.
    searchField.setEditable (true, false, false);
    // The placeholder is ordinary label text, so it has to be cleared when the editor opens. Any
    // other text stays for further editing.
    searchField.onEditorShow = [this]
    {
        if (auto* editor = searchField.getCurrentTextEditor(); editor != nullptr && editor->getText() == placeholder)
            editor->setText ({}, false);
    };
    // The label reports a change when an edit is committed, not on each key press.
    searchField.onTextChange = [this] { applySearch (searchField.getText()); };
    addAndMakeVisible (searchField);

    searchButton = std::make_unique<IconButton> (makeMapFilterIcon (MapFilterIcon::magnifier), "Search content");
    searchButton->setTitle ("Search content");
    searchButton->setToggleable (false);
    searchButton->removeShadows();
    searchButton->setFillColours (juce::Colour (style::colours::icon::normal), juce::Colour (style::colours::icon::normal),
                                  juce::Colour (style::colours::icon::hover), juce::Colour (style::colours::icon::hover));
    searchButton->addOnClick (buttonHandles, [this] (bool pressed)
    {
        if (! pressed)
            return;
        const auto text = currentText();
        // The placeholder counts as no input here, just like an empty field.
        if (text.isNotEmpty() && text != placeholder)
            applySearch (text);
    });
    addAndMakeVisible (*searchButton);

    fileNameToggle = makeTickToggle ("Search for the keyword in the FILE name.");
    // Ticked before the click callbacks are added below: updateModes reads both boxes, and the
    // folder box does not exist yet.
    fileNameToggle->setToggleState (true, true, false);
    fileNameCaption = makeCaption (*fileNameToggle, "File name");
    folderNameToggle = makeTickToggle ("Search for the keyword in the FOLDER name.");
    folderNameCaption = makeCaption (*folderNameToggle, "Folder name");
    for (auto* toggle : { fileNameToggle.get(), folderNameToggle.get() })
    {
        toggle->addOnClick (buttonHandles, [this] (bool) { updateModes(); });
        addAndMakeVisible (*toggle);
    }
    addAndMakeVisible (*fileNameCaption);
    addAndMakeVisible (*folderNameCaption);

    if (model != nullptr)
        model->addFilterCallback<model::filter::Filter_TextSearch> (handles, [this] (bool active)
        {
            // Sent without notification, as onTextChange would otherwise start a new search for
            // the empty text.
            if (! active)
                searchField.setText ({}, juce::dontSendNotification);
        }, &ownerTag);

    // A size change runs resized, which places the buttons and captions, so this must come after
    // all of them are created.
    setSize (1, sectionHeight);
}

MapFilter_TextSearch::~MapFilter_TextSearch()
{
    // The timer and the callbacks all reach into this object, so they are stopped before its
    // members go.
    stopTimer();
    handles.clear();
    buttonHandles.clear();
}

juce::String MapFilter_TextSearch::currentText() const
{
    // While an editor is open, its text may be ahead of the label's, which is updated on commit.
    if (auto* editor = searchField.getCurrentTextEditor())
        return editor->getText();
    return searchField.getText();
}

int MapFilter_TextSearch::getMode() const
{
    const auto file = fileNameToggle->getToggleState(), folder = folderNameToggle->getToggleState();
    return file && folder ? 2 : file ? 0 : folder ? 1 : -1;
}

void MapFilter_TextSearch::updateModes()
{
    const auto enabled = getMode() != -1;
    searchField.setEnabled (enabled);
    searchButton->setEnabled (enabled);
    repaint();
    // With both boxes off, the filter set earlier stays in place.
    if (! enabled)
        return;
    // The filter is created with its mode, so a changed box needs a new filter for the same text.
    if (const auto text = currentText(); text.isNotEmpty())
        applySearch (text);
}

void MapFilter_TextSearch::applySearch (const juce::String& text)
{
    const auto mode = getMode();
    if (mode == -1 || model == nullptr)
        return;

    searching = true;
    startTimer (timerPeriod);
    // Removing the old filter first makes the new text replace it rather than add to it. The flag
    // is false because a new filter follows at once.
    model->removeFilters<model::filter::Filter_TextSearch> (false, &ownerTag);
    model->addFilter (std::make_unique<model::filter::Filter_TextSearch> (text, mode), &ownerTag);
}

void MapFilter_TextSearch::timerCallback()
{
    // Time is counted in nominal ticks of 0.033 s, not measured. The fifth tick reaches 0.165,
    // which is past 0.15, and ends the animation.
    animationTime += (float) timerPeriod / 1000.0f;
    if (animationTime > searchAnimationSeconds)
    {
        searching = false;
        stopTimer();
        animationTime = 0.0f;
    }
    // Also needed on the last tick, to wipe the stripe off the screen.
    repaint();
}

void MapFilter_TextSearch::paint (juce::Graphics& g)
{
    const auto box = searchField.getBounds().expanded (2).toFloat();
    g.setColour (juce::Colour (style::colours::background::dark));
    g.fillRoundedRectangle (box, boxCorner);
    const auto outline = juce::Colour (style::colours::text::dim);
    // The faded outline shows that the field is disabled because neither mode box is ticked.
    g.setColour (searchField.isEnabled() ? outline : outline.withAlpha (disabledOutlineAlpha));
    g.drawRoundedRectangle (box, boxCorner, 1.0f);

    if (! searching)
        return;

    const juce::Graphics::ScopedSaveState state (g);
    // The pattern is wider than the strip and starts left of it, so it is clipped; the saved state
    // restores the clip region on return.
    g.reduceClipRegion (searchStrip);
    // Dividing by the negative period makes m run from 0 down towards -40, which moves the pattern
    // to the right. At 0 s x is -40; at 0.132 s m is -13 and x is -27.
    const auto m = static_cast<int> (std::fmod (animationTime, stripePeriod) / -stripePeriod * (float) stripeTravel);
    const auto x = -stripeTravel - m;
    const juce::Rectangle<float> area ((float) x, (float) searchStrip.getY(), (float) juce::jmax (0, searchStrip.getWidth() + stripeTravel),
                                       (float) searchStrip.getHeight());
    g.fillCheckerBoard (area, 20.0f, 1.0f, stripeLight, stripeBlue);
}

void MapFilter_TextSearch::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 300 by 60 the field is 284 wide and ends at x 292, y 31. The button then sits at 276, 14,
    // inside the field's right end, and the strip at 11, 32 with a width of 278. The jmax calls
    // keep widths from going negative, as at the initial width of 1.
    searchField.setBounds (8, 9, juce::jmax (0, w - 16), 22);
    const auto field = searchField.getBounds();
    searchButton->setBounds (field.getRight() - 16, field.getY() + field.getHeight() / 2 - 6, 12, 12);
    searchStrip = { field.getX() + 3, field.getBottom() + 1, juce::jmax (0, field.getWidth() - 6), 1 };
    // Each box and caption pair gets half of the inner width: at 300 wide, half is 142, so the
    // boxes start at 10 and 152 and each caption is 126 wide.
    const auto half = juce::jmax (0, w - 16) / 2;
    const auto rowTop = h - 20;
    fileNameToggle->setBounds (10, rowTop + 2, 12, 12);
    fileNameCaption->setBounds (24, rowTop, juce::jmax (0, half - 16), 16);
    folderNameToggle->setBounds (half + 10, rowTop + 2, 12, 12);
    folderNameCaption->setBounds (half + 24, rowTop, juce::jmax (0, half - 16), 16);
}
} // namespace view
