/*
 * Builds rows of a settings page, each with a title, an optional editor and an optional help
 * button. The static create methods make the editor, hand it to a new row and wire it to a value
 * in both directions: an edit calls setValue with the row as sender, and a callback on the value
 * updates the editor. The callbacks hold raw pointers to the editor and references to the value,
 * so the value has to outlive the row, and the row's handles tie the registrations to its
 * lifetime.
 */
#include "SettingComponent.h"

#include "SettingsIcons.h"
#include "Style.h"
#include "StyleSheet.h"
#include "data/DataValue.h"
#include "data/Limits.h"
#include "platform/Launcher.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/DropDownSelect.h"

namespace view
{
namespace
{
constexpr int titleLeft = 20;
constexpr int editorRightGap = 26;
constexpr int helpGap = 10;
constexpr float titleFontHeight = 24.0f;
constexpr float entryFontHeight = 19.2f;
constexpr float helpHoverBrightness = 0.7f;
constexpr float unavailableTitleAlpha = 0.5f;

// Keeps the column's height and centre: a column 120 wide and 30 high starting at x 0 gives a 30
// by 30 square at x 45.
juce::Rectangle<int> squareInColumn (juce::Rectangle<int> column)
{
    return column.withSizeKeepingCentre (column.getHeight(), column.getHeight());
}

void styleEntryLabel (juce::Label& label)
{
    label.setFont (style::fonts::main (entryFontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (style::colours::background::field));
    label.setColour (juce::Label::outlineColourId, juce::Colour (style::colours::outline::normal));
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (style::colours::background::field));
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (style::colours::outline::normal));
    label.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (style::colours::text::highlight));
}
} // namespace

SettingComponent::SettingComponent (const juce::String& title, data::DataValue* valueToEdit,
                                    std::unique_ptr<juce::Component> editorToUse, std::unique_ptr<juce::URL> link)
    : value (valueToEdit), editor (std::move (editorToUse)), helpLink (std::move (link))
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (style::fonts::main (titleFontHeight));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    addAndMakeVisible (titleLabel);

    if (editor != nullptr)
    {
        // The title doubles as the editor's accessible name, since the visible label is a separate
        // component.
        editor->setTitle (title);
        addAndMakeVisible (*editor);
    }

    if (helpLink != nullptr)
    {
        helpButton = std::make_unique<IconButton> (settings_icons::makeHelp(), "Open Help");
        const auto text = juce::Colour (style::colours::text::primary);
        helpButton->setOutlineColours (juce::Colour (style::colours::background::control), text, juce::Colour (style::colours::background::control),
                                       text.brighter (helpHoverBrightness));
        helpButton->addOnClick (handles, [this] (bool) { openHelpLink(); });
        addAndMakeVisible (*helpButton);
    }

    // Comes last because a change of size calls resized(), which lays out the children made above.
    // The width stays 0 until the parent sets it, and resized() clamps the title's width for that
    // case.
    setSize (0, defaultHeight);
}

SettingComponent::~SettingComponent()
{
    // Releases the callbacks while the editor they point to still exists, as the members are
    // destroyed only after this body.
    handles.clear();
    // Weak references to this row read as null from here on.
    masterReference.clear();
}

void SettingComponent::openHelpLink()
{
    // The true keeps the link's query parameters in the address. helpLink cannot be null here,
    // since the button that calls this is made only when there is a link.
    const auto address = helpLink->toString (true);
    if (platform::Launcher::openLink (address))
        return;

    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError ("The help page could not be opened: no web browser was started for " + address);
}

void SettingComponent::setDisabledBy (data::DataValue& disabling)
{
    // Only a switch can disable a row, and the default value tells its type; for a value of any
    // other type the call does nothing.
    if (! disabling.getDefaultValue().isBool())
        return;

    disabling.addCallback (handles, [this] (juce::var& v)
    {
        // The sense is inverted: the editor is enabled while the other value is false.
        if (editor != nullptr)
            editor->setEnabled (! static_cast<bool> (v));
    }, this);
}

void SettingComponent::setUnavailable (const juce::String& reason)
{
    setTooltip (reason);
    titleLabel.setAlpha (unavailableTitleAlpha);
    if (editor == nullptr)
        return;
    editor->setEnabled (false);
    // The editor covers part of the row, so it needs the reason itself for the tooltip to show
    // over it. Editors that do not take a tooltip are left without one.
    if (auto* source = dynamic_cast<TooltipSource*> (editor.get()))
        source->setTooltip (reason);
}

void SettingComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::panel::body));
}

void SettingComponent::resized()
{
    const auto side = Style::getInstance()->controlHeight;
    const auto width = getWidth();
    const auto height = getHeight();

    // In a row wide enough, the title ends at width - side - editorWidth - 40 and the help button
    // starts at width - side - editorWidth - 36, a gap of 4 pixels. The clamps keep the size from
    // going negative in a narrow row.
    titleLabel.setBounds (titleLeft, 2, juce::jmax (juce::jmax (width - side - editorWidth - 40, 0) - 20, 0),
                          juce::jmax (height - 4, 0));

    const juce::Rectangle<int> column (width - editorWidth - editorRightGap, height / 2 - editorHeight / 2,
                                       editorWidth, editorHeight);
    // A placement function may return any rectangle based on the column. The help button below is
    // placed from the column itself, so it lines up across rows whatever the editor's size.
    if (editor != nullptr)
        editor->setBounds (editorPlacement ? editorPlacement (column) : column);

    if (helpButton != nullptr)
        helpButton->setBounds (column.getX() - side - helpGap, height / 2 - side / 2, side, side);
}

std::unique_ptr<SettingComponent> SettingComponent::createToggle (const juce::String& title, data::DataValue& value)
{
    // The first icon shows while on.
    auto button = std::make_unique<IconButton> (settings_icons::makeCheckDisc(), settings_icons::makeToggleRing(),
                                                juce::String());
    button->setToggleable (true);
    // Taken before the button is moved into the row; the pointer stays good because the row then
    // owns the same object.
    auto* toggle = button.get();

    auto row = std::make_unique<SettingComponent> (title, &value, std::move (button), nullptr);
    auto* owner = row.get();
    row->setEditorPlacement (squareInColumn);
    // Both registrations go into the row's handles, and the row is both the sender of the change
    // and the owner named in the callback below.
    toggle->addOnClick (row->handles, [&value, owner] (bool state) { value.setValue (state, owner); });
    value.addCallback (row->handles, [toggle] (juce::var& v) { toggle->setToggleState (static_cast<bool> (v), true, false); },
                       owner);
    return row;
}

std::unique_ptr<SettingComponent> SettingComponent::createDropDown (const juce::String& title, data::DataValue& value,
                                                                    const std::vector<std::pair<juce::String, int>>& items,
                                                                    std::unique_ptr<juce::URL> helpLink)
{
    auto select = std::make_unique<DropDownSelect> (1, 0, juce::String());
    select->addItems (items);
    auto* dropDown = select.get();

    auto row = std::make_unique<SettingComponent> (title, &value, std::move (select), std::move (helpLink));
    auto* owner = row.get();
    dropDown->addOnChange (row->handles, [&value, owner] (int id)
    {
        // An id of -1 is never written to the value.
        if (id != -1)
            value.setValue (id, owner);
    }, owner);
    value.addCallback (row->handles, [dropDown] (juce::var& v)
    {
        const auto id = static_cast<int> (v);
        const auto& choices = dropDown->getItems();
        // A value that matches no item leaves the selection as it was: with items 1, 2 and 3, a
        // value of 7 changes nothing on screen.
        if (std::any_of (choices.begin(), choices.end(), [id] (const auto& item) { return item.id == id; }))
            dropDown->setSelectedId (id, false);
    }, owner);
    return row;
}

// The formatter turns the value into text and the parser turns text into the value; either may be
// empty, and then the plain text is used. The parser also receives the label and the value, so it
// can correct the shown text and read the limits. An empty allowedCharacters leaves typing
// unrestricted.
std::unique_ptr<SettingComponent> SettingComponent::createTextEntry (const juce::String& title, data::DataValue& value,
                                                                     Formatter formatter, Parser parser,
                                                                     const juce::String& allowedCharacters)
{
    auto entry = std::make_unique<juce::Label>();
    styleEntryLabel (*entry);
    // One click opens the editor; losing the focus throws an unfinished edit away.
    entry->setEditable (true, false, true);
    auto* label = entry.get();

    auto row = std::make_unique<SettingComponent> (title, &value, std::move (entry), nullptr);
    auto* owner = row.get();

    if (allowedCharacters.isNotEmpty())
        label->onEditorShow = [label, allowedCharacters]
        {
            // The label makes a new text editor for each edit, so the restrictions have to be set
            // every time one opens.
            if (auto* editor = label->getCurrentTextEditor())
                editor->setInputRestrictions (maxEntryLength, allowedCharacters);
        };

    label->onTextChange = [label, &value, owner, parser]
    {
        const auto text = label->getText();
        value.setValue (parser ? parser (*label, text, value) : juce::var (text), owner);
    };

    value.addCallback (row->handles, [label, formatter] (juce::var& v)
    {
        // Sent without notification, as otherwise onTextChange would run and write the formatted,
        // perhaps rounded, text back into the value.
        label->setText (formatter ? formatter (v) : v.toString(), juce::dontSendNotification);
    }, owner);
    return row;
}

std::unique_ptr<SettingComponent> SettingComponent::createNumberEntry (const juce::String& title, data::DataValue& value)
{
    // The allowed characters hold no minus sign, so a negative number cannot be typed.
    return createTextEntry (title, value, formatNumber, parseNumber, "0123456789.");
}

std::unique_ptr<SettingComponent> SettingComponent::createButton (const juce::String& title, const juce::String& buttonText,
                                                                  std::function<void()> onClick)
{
    auto pushButton = std::make_unique<Button> (buttonText, false, juce::String());
    auto* button = pushButton.get();

    auto row = std::make_unique<SettingComponent> (title, nullptr, std::move (pushButton), nullptr);
    const auto* style = Style::getInstance();
    // The button is twice the standard width and height, centred on the column, so the row is
    // given its own height below, in place of the default set by the constructor.
    const auto buttonSize = juce::Point<int> (2 * style->buttonWidth, 2 * style->controlHeight);
    row->setEditorPlacement ([buttonSize] (juce::Rectangle<int> column)
                             { return column.withSizeKeepingCentre (buttonSize.x, buttonSize.y); });
    button->addOnClick (row->handles, [onClick = std::move (onClick)] (bool pressed)
    {
        // Calls with pressed false are ignored, and an empty onClick makes the button do nothing.
        if (pressed && onClick)
            onClick();
    });
    row->setSize (0, buttonRowHeight);
    return row;
}

// Turns typed text into the number to store and rewrites the label to match it. Empty text keeps
// the current value and brings its text back, so clearing the field does not store 0.
juce::var SettingComponent::parseNumber (juce::Label& label, const juce::String& text, data::DataValue& value)
{
    auto number = static_cast<float> (value.getValue());

    if (text.isNotEmpty())
    {
        // Text that holds no number, such as a lone ".", reads as 0 and then goes through the
        // limits like any other entry.
        number = text.getFloatValue();
        if (const auto* limits = value.getLimits())
            number = limits->snap (number);
        // Rounds to hundredths, the precision formatNumber shows. Without limits, "0.456" becomes
        // 45.6, then 46, then 0.46.
        number = (float) juce::roundToInt (number * 100.0f) / 100.0f;
    }

    // Done here so the label shows the adjusted number and not the typed text; without
    // notification, it does not start another parse.
    label.setText (formatNumber (number), juce::dontSendNotification);
    return number;
}

juce::String SettingComponent::formatNumber (const juce::var& value)
{
    // Two decimals are shown even for whole numbers: 7 gives "7.00".
    return juce::String (static_cast<double> (value), 2);
}
} // namespace view
