/*
 * Shows a sample's current drum category and a grid of buttons for choosing another one. The
 * constructor reads name, colour and category once; after that a click on a category goes through
 * choose, which updates the label and decides whether Save is enabled. save finds the open map
 * through the sample's parents and has the model write the change with undo. The view does not
 * remove itself: Save, Cancel and the header all close it by setting showValue to false, and a
 * failed save leaves it open.
 */
#include "SampleCategoryCorrectionView.h"

#include "analysis/AnalysisCategories.h"
#include "model/analysis/CategoryNames.h"
#include "data/DataValue.h"
#include "model/Application.h"
#include "model/DrumCategory.h"
#include "model/DrumKit.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "model/map/Map.h"
#include "model/map/SampleCategoryChange.h"
#include "platform/PathText.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/PanelHeader.h"

namespace view
{
namespace
{
constexpr juce::uint32 dimmedWhite = 0xffd4d4d4;
constexpr juce::uint8 accentOutlineAlpha = 0x80;
constexpr int buttonsPerRow = 4;
constexpr int buttonRowStep = 38;
constexpr int categoryButtonHeight = 32;
constexpr int buttonGapX = 6;
constexpr int sideMargin = 20;
constexpr float cornerRadius = 3.0f;
constexpr int currentOutline = 4;
// Ids run from 0 to this one inclusive. The lookup by key and both range checks use it, and the
// button list has to cover the same ids.
constexpr int maxCategoryId = 13;

std::string captionOf (int categoryId)
{
    return model::getCategoryDisplayName (analysis::getCategoryName (categoryId).toStdString(), false);
}

/** The category id of a stored key; noCategory for a text that names none. */
int categoryIdOf (const juce::String& key)
{
    // The comparison is exact, so a key that differs only in case is not found.
    for (int id = 0; id <= maxCategoryId; ++id)
        if (analysis::getCategoryName (id) == key)
            return id;
    return SampleCategoryCorrectionView::noCategory;
}

} // namespace

const std::vector<int>& SampleCategoryCorrectionView::getButtonCategoryIds()
{
    // The order is the place on the dialog, four to a row, and not the id: position 7, the end of
    // the second row, is id 11. Code that asks for a button by position must map it through this
    // list.
    static const std::vector<int> ids { 0, 1, 2, 3, 4, 5, 6, 11, 9, 12, 10, 8, 7, 13 };
    return ids;
}

juce::String SampleCategoryCorrectionView::getSampleName (const juce::String& samplePath)
{
    const model::ResourcePath reference (samplePath);

    switch (reference.getKind())
    {
        case model::ResourcePath::filePath:
        {
            const auto path = reference.getField (0);
            if (! platform::PathText::isAbsolute (path))
                return {};
            const auto name = platform::PathText::getFileName (path);
            // Only the last extension goes: "snare.01.wav" becomes "snare.01".
            return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
        }
        case model::ResourcePath::packEntry:
            return model::ResourcePath::getStemOfPath (reference.getField (2));
        case model::ResourcePath::downloadable:
            return reference.getField (3).fromLastOccurrenceOf ("/", false, false);
        default:
            return {};
    }
}

SampleCategoryCorrectionView::SampleCategoryCorrectionView (data::DataValue& show, model::Sample& sampleToCorrect,
                                                            data::UndoManager& undo)
    : showValue (show), sample (sampleToCorrect), undoManager (undo)
{
    setOpaque (true);
    accent = juce::Colour (static_cast<juce::uint32> (sample.sampleColour.getValue().toString().getHexValue64()));

    header = std::make_unique<PanelHeader> ("Correct Sample Category", [this] { showValue.setValue (false, &ownerTag); });
    addAndMakeVisible (*header);

    nameLabel.setText (getSampleName (sample.samplePath.getValue().toString()), juce::dontSendNotification);
    style::styleStaticLabel (nameLabel, style::fonts::name (24.0f), juce::Colour (style::colours::text::primary), juce::Justification::centred);

    currentCaption.setText ("Current Category:", juce::dontSendNotification);
    style::styleStaticLabel (currentCaption, style::fonts::main (19.2f), juce::Colour (style::colours::text::primary), juce::Justification::centredRight);
    newCaption.setText ("New Category:", juce::dontSendNotification);
    style::styleStaticLabel (newCaption, style::fonts::main (19.2f), juce::Colour (style::colours::text::primary), juce::Justification::centredRight);

    const auto storedCategory = sample.sampleCategory.getValue().toString();
    currentCategoryLabel.setText (model::getCategoryDisplayName (storedCategory.toStdString(), false), juce::dontSendNotification);
    style::styleStaticLabel (currentCategoryLabel, style::fonts::panel (25.0f), juce::Colour (dimmedWhite), juce::Justification::centredLeft);
    style::styleStaticLabel (newCategoryLabel, style::fonts::panel (25.0f), juce::Colour (style::colours::text::highlight), juce::Justification::centredLeft);

    // A text that names no category starts with nothing chosen, so that every category,
    // "kick" included, can be saved for it.
    initialCategory = chosenCategory = categoryIdOf (storedCategory);
    updateNewCategoryLabel();

    std::vector<Button*> members;
    for (const auto id : getButtonCategoryIds())
    {
        auto button = std::make_unique<Button> (juce::String (captionOf (id)), true, "");
        button->setTitle (juce::String (captionOf (id)));
        button->setCornerRadius (cornerRadius);

        if (id == initialCategory)
        {
            // Set before the click handler is attached below, so that marking the current category
            // does not count as a choice.
            button->setToggleState (true, false, &ownerTag);
            button->setOutlineThickness (currentOutline);
            auto colours = button->getColours();
            // Both outlines get the accent, so the stored category stays marked after another
            // button is chosen.
            colours.onOutline = colours.offOutline = accent.withAlpha (accentOutlineAlpha);
            colours.offFill = juce::Colour (style::colours::background::dark);
            button->setColours (colours);
        }

        button->addOnClick (buttonSubscriptions, [this, id] (bool on)
        {
            // Going off is ignored: the button that goes on carries the new choice.
            if (on)
                choose (id);
        });
        addAndMakeVisible (*button);
        // The group gets plain pointers. They stay valid when the unique_ptr moves into the
        // vector, because the button itself does not move.
        members.push_back (button.get());
        categoryButtons.push_back (std::move (button));
    }
    buttonGroup.setButtons (members);

    saveButton.setTitle ("Save");
    // Nothing differs from the stored category yet; choose enables it.
    saveButton.setEnabled (false);
    saveButton.addOnClick (buttonSubscriptions, [this] (bool on)
    {
        if (on)
            save();
    });
    addAndMakeVisible (saveButton);

    cancelButton.setTitle ("Cancel");
    auto cancelColours = cancelButton.getColours();
    cancelColours.offFill = juce::Colour (style::colours::panel::body);
    cancelColours.offOutline = juce::Colour (style::colours::text::dim);
    cancelButton.setColours (cancelColours);
    cancelButton.addOnClick (buttonSubscriptions, [this] (bool on)
    {
        if (on)
            showValue.setValue (false, &ownerTag);
    });
    addAndMakeVisible (cancelButton);

    for (auto* label : { &nameLabel, &currentCaption, &currentCategoryLabel, &newCaption, &newCategoryLabel })
        addAndMakeVisible (*label);

    // Comes last because it triggers resized, which uses the header and the category buttons.
    setSize (dialogWidth, dialogHeight);
}

SampleCategoryCorrectionView::~SampleCategoryCorrectionView()
{
    // The callbacks capture this and the group points at the buttons, so both are let go while the
    // buttons still exist.
    buttonSubscriptions.clear();
    buttonGroup.setButtons ({});
}

void SampleCategoryCorrectionView::updateNewCategoryLabel()
{
    // As unsigned, noCategory (-1) becomes a huge number, so one comparison rejects values below 0
    // and above 13.
    const auto text = static_cast<unsigned> (chosenCategory) > static_cast<unsigned> (maxCategoryId) ? juce::String ("-----")
                                                                                                   : juce::String (captionOf (chosenCategory));
    newCategoryLabel.setText (text, juce::dontSendNotification);
}

void SampleCategoryCorrectionView::choose (int categoryId)
{
    chosenCategory = categoryId;
    updateNewCategoryLabel();
    // Returning to the stored category disables Save again: with 3 stored, choosing 5 enables it
    // and choosing 3 turns it off.
    saveButton.setEnabled (chosenCategory != initialCategory);
}

void SampleCategoryCorrectionView::save()
{
    if (static_cast<unsigned> (chosenCategory) > static_cast<unsigned> (maxCategoryId))
        return;

    // Climbs from sample to kit to application to find the open map. If a link is absent, nothing
    // is written and the dialog stays open.
    auto* kit = sample.getParentGroup();
    auto* application = kit != nullptr ? kit->getParentGroup() : nullptr;
    auto* map = application != nullptr ? application->getChildOfType<model::Map>() : nullptr;

    if (map == nullptr)
        return;

    // Returns an error text, empty on success; the undo manager goes along so that the change can
    // be undone.
    const auto error = model::updateSampleCategory (*map, sample, &undoManager, chosenCategory, &ownerTag);

    if (error.isNotEmpty())
    {
        // The pad keeps the category it had, and the dialog stays so that the user can
        // choose again or cancel.
        if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
            dialog->showError ("Could not change the sample category.\n" + error);
        return;
    }

    showValue.setValue (false, &ownerTag);
}

void SampleCategoryCorrectionView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto* style = Style::getInstance();

    header->setBounds (header->getX(), header->getY(), std::max (0, w), PanelHeader::headerHeight);
    nameLabel.setBounds (0, header->getBottom() + 20, w, 30);

    // Half the usable width, the anchor of the caption block: at 600 wide it is 280, so the
    // captions span 165 to 295 and the values start at 305.
    const auto c = std::max (0, w - 2 * sideMargin) / 2;
    currentCaption.setBounds (c - 115, nameLabel.getBottom() + 30, 130, 30);
    currentCategoryLabel.setBounds (c + 25, currentCaption.getY(), 220, 30);
    newCaption.setBounds (currentCaption.getX(), currentCaption.getBottom(), 130, 30);
    newCategoryLabel.setBounds (currentCategoryLabel.getX(), currentCategoryLabel.getBottom(), 220, 30);

    // Four columns share what three gaps leave: at 600 wide, (560 - 18) / 4 = 135.5.
    const auto buttonW = static_cast<float> (std::max (0, w - 2 * sideMargin) - 3 * buttonGapX) * 0.25f;
    const auto top = std::min (h - 30, newCaption.getBottom() + 20);

    for (size_t k = 0; k < categoryButtons.size(); ++k)
    {
        const auto col = static_cast<int> (k) % buttonsPerRow;
        const auto row = static_cast<int> (k) / buttonsPerRow;
        // The fraction is cut only after multiplying, so it does not add up over the columns: the
        // last one starts at 424 + 20 = 444 and ends at 579, inside the margin at 580.
        categoryButtons[k]->setBounds (static_cast<int> (static_cast<float> (col) * (buttonW + buttonGapX)) + sideMargin,
                                       top + buttonRowStep * row, static_cast<int> (buttonW), categoryButtonHeight);
    }

    const auto bw = style->buttonWidth;
    const auto bh = style->controlHeight;
    saveButton.setBounds (w / 2 - bw - 2, h - bh - 8, bw, bh);
    cancelButton.setBounds (w / 2 + 2, h - bh - 8, bw, bh);
}

void SampleCategoryCorrectionView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
    drawSeparatorUnder (g, *header);
    g.setColour (accent);
    const auto barWidth = static_cast<float> (std::max (0, getWidth() - 20));
    g.fillRect (10.0f, static_cast<float> (nameLabel.getY() - 5), barWidth, 3.0f);
    g.fillRect (10.0f, static_cast<float> (nameLabel.getBottom() + 3), barWidth, 3.0f);
}
} // namespace view
