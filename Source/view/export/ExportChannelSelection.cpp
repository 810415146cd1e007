/*
 * Builds, lays out and runs the list in which the user picks the channels to export. The chosen
 * set lives in the export model as one value; a row's toggle writes its bit there, and a callback
 * on that value brings changes back to the rows. A transparent overlay lies over all rows, takes
 * the mouse and turns its position into row changes and hover states. Row index, channel index and
 * bit position are the same number throughout.
 */
#include "ExportSequenceView.h"

#include "ExportIcons.h"
#include "data/DataValue.h"
#include "model/AudibleChannels.h"
#include "model/DrumKit.h"
#include "export/ExportSequenceModel.h"
#include "model/Note.h"
#include "model/Sample.h"
#include "model/SequenceChannel.h"
#include "model/SequenceClip.h"
#include "view/StyleSheet.h"

namespace view
{
namespace
{
constexpr juce::uint32 quickSelectFill = 0xff3c3d3f;
constexpr float rowSpeed = 5.0f;
constexpr int buttonGap = 4;
constexpr int buttonHeight = 20;
constexpr int buttonPadding = 12;
constexpr int selectLabelWidth = 50;
constexpr int sampleGap = 5;
constexpr int samplePreviewWidth = 100;
constexpr int channelGap = 4;

struct QuickSelect
{
    const char* caption;
    const char* tooltip;
    const char* id;
};

// The order matters: buildChannelSelection attaches the click handlers by index 0, 1 and 2.
const QuickSelect quickSelects[] = { { "All", "Select all channels", "exportSelectAll" },
                                     { "None", "Deselect all channels", "exportSelectNone" },
                                     { "Audible", "Select all channels that generate audio. (default)", "exportSelectAudible" } };
} // namespace

// The result can be null, and buildChannelSelection checks for that before using it.
model::Sample* ExportSequenceView::findPad (const model::SequenceChannel* channel) const
{
    return model::AudibleChannels::findPad (drumKit, channel);
}

void ExportSequenceView::selectAudibleChannels()
{
    // Works the set out afresh from clip and kit and replaces the whole selection, whereas the
    // Audible button uses the flags stored in the rows.
    const auto bits = model::AudibleChannels::find (clip, drumKit, numChannels);
    exportModel.channelsToRender.setValue (model::ExportSequenceModel::formatChannelSelection (bits), &ownerTag);
}

void ExportSequenceView::setChannelBit (int position, bool on)
{
    // Reads, changes and writes back the whole set so the other channels keep their bits: with 0
    // and 2 set, switching 1 on stores 0, 1 and 2.
    auto bits = model::ExportSequenceModel::parseChannelSelection (exportModel.channelsToRender.getValue());
    bits.setBit (position, on);
    exportModel.channelsToRender.setValue (model::ExportSequenceModel::formatChannelSelection (bits), &ownerTag);
}

// Blends a row between its deselected look at t = 0 and full opacity at t = 1. At t = 0.5 the
// sample preview has alpha 0.6, and the channel preview 0.6 with notes or 0.75 without. It reads
// hasNotes and both previews, so these must be set first.
void ExportSequenceView::applyRowLook (ChannelRow& row, float t)
{
    row.samplePreview->setAlpha (0.2f + 0.8f * t);
    const auto x = row.hasNotes ? 0.2f : 0.5f;
    row.channelPreview->setAlpha (x + (1.0f - x) * t);
}

void ExportSequenceView::setRowSelected (int index, bool selected, bool instantly, bool notify)
{
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;

    auto& row = *rows[(size_t) index];
    // An unavailable row stays deselected even if its bit is set in the model.
    row.selected = selected && row.available;
    // The comparison ends the loop between row and toggle: the toggle's click handler calls this
    // method again, finds the state already equal and does not set it a second time.
    if (row.toggle->getToggleState() != row.selected)
        row.toggle->setToggleState (row.selected, instantly, notify, &ownerTag);

    const auto target = row.selected ? 1.0f : 0.0f;
    if (instantly)
    {
        row.rowTween.setValue (target);
        applyRowLook (row, target);
        return;
    }
    // The reference stays valid when the vector grows, because each row is held by its own
    // unique_ptr.
    row.rowTween.animateToAtSpeed (target, rowSpeed, [this, &row] (float& t) { applyRowLook (row, t); });
}

void ExportSequenceView::quickSelect (bool all)
{
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        auto& row = *rows[(size_t) i];
        row.selected = all && row.available;
        // Sets only toggles that differ, and asks them to notify, so every changed row updates its
        // own bit through setChannelBit.
        if (row.toggle->getToggleState() != row.selected)
            row.toggle->setToggleState (row.selected, false, true, &ownerTag);
        row.rowTween.animateToAtSpeed (row.selected ? 1.0f : 0.0f, rowSpeed, [this, &row] (float& t) { applyRowLook (row, t); });
    }
}

void ExportSequenceView::buildChannelSelection()
{
    selectLabel.setText ("Select", juce::dontSendNotification);
    selectLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::dim));
    selectLabel.setFont (style::fonts::main (16.0f));
    selectLabel.setJustificationType (juce::Justification::centredLeft);
    selectLabel.setBorderSize ({});
    addAndMakeVisible (selectLabel);

    for (const auto& info : quickSelects)
    {
        auto button = std::make_unique<Button> (info.caption, false, info.tooltip);
        button->setFont (style::fonts::main (16.0f));
        button->setCornerRadius (1.0f);
        auto colours = button->getColours();
        // Replaces only colours equal to the normal outline; a button colour that differs stays as
        // it was.
        for (auto* colour : { &colours.onFill, &colours.offFill, &colours.onOutline, &colours.offOutline })
            if (*colour == juce::Colour (style::colours::outline::normal))
                *colour = juce::Colour (quickSelectFill);
        button->setColours (colours);
        button->setComponentID (info.id);
        addAndMakeVisible (*button);
        quickSelectButtons.push_back (std::move (button));
    }
    quickSelectButtons[0]->addOnClick (handles, [this] (bool pressed)
                                       {
                                           if (pressed)
                                               quickSelect (true);
                                       });
    quickSelectButtons[1]->addOnClick (handles, [this] (bool pressed)
                                       {
                                           if (pressed)
                                               quickSelect (false);
                                       });
    quickSelectButtons[2]->addOnClick (handles, [this] (bool pressed)
                                       {
                                           if (! pressed)
                                               return;
                                           // The flags were taken when the list was built. A row
                                           // with notes but no usable sample still ends up
                                           // deselected, as setRowSelected also demands
                                           // availability.
                                           for (int i = 0; i < (int) rows.size(); ++i)
                                               setRowSelected (i, ! rows[(size_t) i]->silenced && rows[(size_t) i]->hasNotes, false, true);
                                       });

    // Found once for the whole kit, since isSilenced needs to know about solos on other pads too.
    const auto anySolo = model::AudibleChannels::isAnyPadSoloed (drumKit);
    const auto channels = clip.getChannels();
    for (int i = 0; i < numChannels; ++i)
    {
        auto row = std::make_unique<ChannelRow> (*this);
        // There can be more rows than the clip has channels; the surplus rows get a null channel
        // and show the preview made for that case.
        const auto* channel = i < (int) channels.size() ? channels[(size_t) i] : nullptr;
        const auto* pad = findPad (channel);
        // A row can be rendered only with a channel, a pad for it and a sample path on that pad;
        // otherwise its toggle is disabled.
        row->available = channel != nullptr && pad != nullptr && pad->samplePath.getValue().toString().isNotEmpty();

        row->toggle = std::make_unique<IconButton> (makeExportIcon (ExportIcon::optionTick), makeExportIcon (ExportIcon::optionOff),
                                                    "Enable for Render");
        const juce::Colour mark (style::colours::background::dark);
        row->toggle->setOutlineColours (mark, mark, mark, mark);
        row->toggle->removeShadows();
        row->toggle->setToggleable (true);
        row->toggle->setEnabled (row->available);
        row->toggle->setComponentID ("exportChannel" + juce::String (i));
        // Two handlers share each click: this one stores the bit, the next brings the row's look
        // in line and passes notify as false so the change is not reported again.
        row->toggle->addOnClick (handles, [this, i] (bool state) { setChannelBit (i, state); });
        row->toggle->addOnClick (handles, [this, i] (bool state) { setRowSelected (i, state, false, false); });

        row->samplePreview = pad != nullptr ? std::make_unique<export_channel_preview::SamplePreview> (*pad)
                                            : std::make_unique<export_channel_preview::SamplePreview>();
        row->channelPreview = channel != nullptr
                                  ? std::make_unique<export_channel_preview::SequenceChannelPreview> (clip, *channel, pad)
                                  : std::make_unique<export_channel_preview::SequenceChannelPreview>();
        row->rowTween.setValue (0.0f);
        if (pad != nullptr)
            row->silenced = model::AudibleChannels::isSilenced (*pad, anySolo);
        if (channel != nullptr)
            row->hasNotes = model::AudibleChannels::hasNotesWithinLength (clip, *channel);
        // Has to follow the previews and hasNotes, which it reads. Rows begin deselected, and the
        // callback on the model value selects them.
        applyRowLook (*row, 0.0f);
        rows.push_back (std::move (row));
    }

    for (auto& row : rows)
    {
        addAndMakeVisible (*row->toggle);
        addAndMakeVisible (*row->samplePreview);
        addAndMakeVisible (*row->channelPreview);
    }

    // Takes the selection from the model into the rows. While the view is being constructed the
    // rows jump to their state, later they fade; notify is false because the value already holds
    // this selection.
    exportModel.channelsToRender.addCallback (handles, [this] (juce::var& value)
                                              {
                                                  const auto bits = model::ExportSequenceModel::parseChannelSelection (value);
                                                  for (int i = 0; i < (int) rows.size(); ++i)
                                                      setRowSelected (i, bits[i], constructing, false);
                                              },
                                              &ownerTag);

    selectionOverlay = std::make_unique<SelectionOverlay> (*this, rows);
    // Added last so that it lies above the toggles and previews and receives the mouse in their
    // place.
    addAndMakeVisible (*selectionOverlay);
}

void ExportSequenceView::layoutChannelSelection()
{
    const auto contentBottom = contentArea.getBottom();
    selectLabel.setBounds (12, contentBottom - channelListHeight - selectRowHeight, selectLabelWidth, selectRowHeight);

    auto x = selectLabel.getRight();
    for (auto& button : quickSelectButtons)
    {
        // Fits the button to its caption: a text 20.3 pixels wide gives 21 + 12 = 33.
        const auto width = (int) std::ceil (button->getFont().getStringWidthFloat (button->getText())) + buttonPadding;
        button->setBounds (x, selectLabel.getY() + 5, width, buttonHeight);
        x += width + buttonGap;
    }

    channelListBounds = { 12, contentBottom - channelListHeight, contentArea.getWidth(), channelListHeight };
    // Kept as a fraction so rounding does not add up over the list: a height of 250 with 16
    // channels gives 15.625, and rows start at 0, 15, 31 and 46.
    const auto band = (float) channelListHeight / (float) numChannels;
    for (int k = 0; k < numChannels && k < (int) rows.size(); ++k)
    {
        // Rows run from bottom to top: k = 0 is the top band and gets the last channel, channel 0
        // lies at the bottom. SelectionOverlay::rowAt must use the same order.
        auto& row = *rows[(size_t) (numChannels - 1 - k)];
        const auto top = channelListBounds.getY() + (int) ((float) k * band);
        const auto b = (int) ((float) (k + 1) * band - (float) k * band);
        // Each step takes off a pixel and stops at 0: a band of 15 gives previews 14 high and a
        // toggle of 13 by 13, which keeps the rows apart.
        const auto j = std::max (0, b - 1);
        const auto kk = std::max (0, j - 1);
        row.toggle->setBounds (channelListBounds.getX(), top, kk, kk);
        row.samplePreview->setBounds (row.toggle->getRight() + sampleGap, top, samplePreviewWidth, j);
        const auto previewX = row.samplePreview->getRight() + channelGap;
        row.channelPreview->setBounds (previewX, top, std::max (0, channelListBounds.getRight() - previewX), j);
    }

    // Layout may run before buildChannelSelection has made the overlay.
    if (selectionOverlay != nullptr)
        selectionOverlay->setBounds (channelListBounds);
}

//==============================================================================
ExportSequenceView::SelectionOverlay::SelectionOverlay (ExportSequenceView& owner, std::vector<std::unique_ptr<ChannelRow>>& channelRows)
    : view (owner), rows (channelRows)
{
    setComponentID ("exportChannelList");
    setTitle ("Channels to render");
}

// Turns a height in the overlay into a row index, counted from the bottom. With 16 rows on 320
// pixels, y = 0 gives 15 and y = 100 gives 16 - 5 - 1 = 10. Outside the list the result is -1, or
// with clamp the nearest end: the last row above, row 0 below.
int ExportSequenceView::SelectionOverlay::rowAt (float y, bool clamp) const
{
    const auto n = (int) rows.size();
    const auto h = (float) getHeight();
    if (n == 0 || h <= 0.0f)
        return -1;
    if (y < 0.0f)
        return clamp ? n - 1 : -1;
    if (y >= h)
        return clamp ? 0 : -1;
    return juce::jlimit (0, n - 1, n - (int) (y / h * (float) n) - 1);
}

void ExportSequenceView::SelectionOverlay::setHoveredRow (int row, const juce::MouseEvent& event)
{
    // Lets each toggle receive a single enter and a single exit per visit, however often the mouse
    // moves within the row.
    if (row == hoveredRow)
        return;

    if (juce::isPositiveAndBelow (hoveredRow, (int) rows.size()))
    {
        auto& old = *rows[(size_t) hoveredRow];
        // The overlay keeps mouse events from the toggle, so enter and exit are passed on by hand,
        // converted to the toggle's own coordinates.
        old.toggle->mouseExit (event.getEventRelativeTo (old.toggle.get()));
        old.samplePreview->setHovered (false);
        old.channelPreview->setHovered (false);
    }

    hoveredRow = row;
    if (juce::isPositiveAndBelow (hoveredRow, (int) rows.size()))
    {
        auto& now = *rows[(size_t) hoveredRow];
        now.toggle->mouseEnter (event.getEventRelativeTo (now.toggle.get()));
        now.samplePreview->setHovered (true);
        now.channelPreview->setHovered (true);
    }
}

void ExportSequenceView::SelectionOverlay::mouseMove (const juce::MouseEvent& event)
{
    setHoveredRow (rowAt (event.position.y, false), event);
}

void ExportSequenceView::SelectionOverlay::mouseExit (const juce::MouseEvent& event)
{
    setHoveredRow (-1, event);
}

void ExportSequenceView::SelectionOverlay::mouseDown (const juce::MouseEvent& event)
{
    const auto row = rowAt (event.position.y, false);
    if (row < 0)
        return;
    // The pressed row decides the value for the entire drag: starting on a deselected row selects
    // the rows passed over, starting on a selected one deselects them.
    dragValue = ! rows[(size_t) row]->selected;
    view.setRowSelected (row, dragValue, false, true);
}

void ExportSequenceView::SelectionOverlay::mouseDrag (const juce::MouseEvent& event)
{
    // Clamped, so dragging past an end still reaches the outermost row. The hover below is not
    // clamped and goes out once the pointer leaves the list.
    const auto row = rowAt (event.position.y, true);
    if (row >= 0 && rows[(size_t) row]->selected != dragValue)
        view.setRowSelected (row, dragValue, false, true);
    setHoveredRow (rowAt (event.position.y, false), event);
}
} // namespace view
