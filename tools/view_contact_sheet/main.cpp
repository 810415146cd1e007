#include "data/DataID.h"
#include "data/DataValue.h"
#include "control_mapping/MIDIMapper.h"
#include "data/UndoManager.h"
#include "model/Sample.h"
#include "model/Settings.h"
#include "view/GlobalPopupManager.h"
#include "view/SettingsPages.h"
#include "view/SettingsView.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/AccordionCollapsableView.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/BackgroundBlocker.h"
#include "view/toolkit/Button2.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/DropDownSelect.h"
#include "view/toolkit/EnvelopeDisplay.h"
#include "view/toolkit/EmbeddedIcons.h"
#include "view/toolkit/GSiHtmlTextEdit.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/LabelButton.h"
#include "view/toolkit/LabeledControl.h"
#include "view/toolkit/LogoTitle.h"
#include "view/toolkit/LookAndFeel_TesScrollbar.h"
#include "view/toolkit/MinimiseMaximiseIndicator.h"
#include "view/toolkit/MultiFileList.h"
#include "view/toolkit/NumberSlider.h"
#include "view/toolkit/PanelHeader.h"
#include "view/toolkit/ProgressBar.h"
#include "view/toolkit/QuarnKnob.h"
#include "view/toolkit/QuarnMultiKnob.h"
#include "view/toolkit/RandomButton.h"
#include "view/toolkit/RangeBar.h"
#include "view/toolkit/SampleColourBar.h"
#include "view/toolkit/SatelliteSpinner.h"
#include "view/toolkit/Spinner.h"
#include "view/toolkit/Spinner_3Dot.h"
#include "view/toolkit/TabBar.h"
#include "view/toolkit/TessaListBox.h"
#include "view/toolkit/ToastNotificationDisplay.h"
#include "view/toolkit/ToggleSwitch.h"
#include "view/toolkit/TooltipDisplay.h"
#include "view/toolkit/TweenUpdater.h"
#include "view/toolkit/UserAccountToolbarItem.h"
#include "view/toolkit/WelcomeScreen.h"
#include "view/toolkit/WaveformRuler.h"
#include "online/UserAccount.h"
#include "model/content/BrowserModel.h"
#include "model/content/BrowserSettings.h"
#include "model/Core.h"
#include "model/Settings.h"
#include "TestProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr int cellPadding = 10;
constexpr int captionHeight = 16;

/** The stage every widget stands on: an updater for its tweens and a pop-up host. */
struct Stage final : public juce::Component, public view::TweenUpdater, public view::GlobalPopupManager
{
    Stage() { setPopupHost (this); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (view::style::colours::panel::body)); }
};

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, bool right = false)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, position, now, 1, false };
}

juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

/** Section content that sets its own height, as accordion contents do. */
struct SelfSizingLabel final : public juce::Label
{
    explicit SelfSizingLabel (const juce::String& text) : juce::Label ({}, text) {}

    void resized() override
    {
        juce::Label::resized();
        if (getHeight() != 40)
            setSize (getWidth(), 40);
    }
};

struct Cell
{
    juce::String caption;
    juce::Image image;
};

class Sheet
{
public:
    explicit Sheet (float scaleToUse) : scale (scaleToUse) {}

    void beginRow (const juce::String& title) { rows.push_back ({ title, {} }); }

    /** Lays the widget out on the stage, lets its animations finish and snapshots it. */
    void shoot (juce::Component& widget, const juce::String& caption, int width, int height)
    {
        if (widget.getParentComponent() != &stage)
        {
            clearStage();
            stage.addAndMakeVisible (widget);
        }
        widget.setBounds (0, 0, width, height);
        stage.setBounds (0, 0, juce::jmax (width, 400), juce::jmax (height, 300));
        settle();
        rows.back().second.push_back ({ caption, stage.createComponentSnapshot ({ 0, 0, width, height }, true, scale) });
    }

    /** Snapshots an area of the whole stage, for pop-ups that live beside their widget. */
    void shootStage (const juce::String& caption, juce::Rectangle<int> area)
    {
        settle();
        rows.back().second.push_back ({ caption, stage.createComponentSnapshot (area, true, scale) });
    }

    /** Snapshots the stage mid-animation, without letting anything settle. */
    void shootUnsettled (const juce::String& caption, juce::Rectangle<int> area)
    {
        rows.back().second.push_back ({ caption, stage.createComponentSnapshot (area, true, scale) });
    }

    void clearStage() { stage.removeAllChildren(); }

    void settle()
    {
        for (int i = 0; i < 20; ++i)
            stage.step (0.05f);
    }

    juce::Image compose() const
    {
        const auto font = view::style::fonts::panel (13.0f);
        int width = 0, height = 0;
        for (const auto& [title, cells] : rows)
        {
            int rowWidth = 160;
            int rowHeight = 0;
            for (const auto& cell : cells)
            {
                rowWidth += cell.image.getWidth() + cellPadding;
                rowHeight = juce::jmax (rowHeight, cell.image.getHeight());
            }
            width = juce::jmax (width, rowWidth);
            height += rowHeight + captionHeight + 2 * cellPadding;
        }

        juce::Image sheet (juce::Image::RGB, width + cellPadding, height + cellPadding, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff101113));
        int y = cellPadding;
        for (const auto& [title, cells] : rows)
        {
            int rowHeight = 0;
            for (const auto& cell : cells)
                rowHeight = juce::jmax (rowHeight, cell.image.getHeight());

            g.setFont (font.withHeight (15.0f));
            g.setColour (juce::Colour (view::style::colours::accent::amber));
            g.drawText (title, cellPadding, y, 150, rowHeight + captionHeight, juce::Justification::centredLeft);

            int x = 160;
            for (const auto& cell : cells)
            {
                g.drawImageAt (cell.image, x, y);
                g.setFont (font);
                g.setColour (juce::Colour (0xff9a9ca0));
                g.drawText (cell.caption, x, y + rowHeight + 2, cell.image.getWidth(), captionHeight,
                            juce::Justification::centredTop);
                x += cell.image.getWidth() + cellPadding;
            }
            y += rowHeight + captionHeight + 2 * cellPadding;
        }
        return sheet;
    }

    Stage stage;

private:
    float scale;
    std::vector<std::pair<juce::String, std::vector<Cell>>> rows;
};

template <typename Widget>
void hoverPressDisable (Sheet& sheet, Widget& widget, int w, int h, bool press = true)
{
    sheet.shoot (widget, "normal", w, h);
    widget.mouseEnter (mouseEvent (widget, centreOf (widget)));
    sheet.shoot (widget, "hover", w, h);
    if (press)
    {
        widget.mouseDown (mouseEvent (widget, centreOf (widget)));
        sheet.shoot (widget, "pressed", w, h);
        widget.mouseUp (mouseEvent (widget, centreOf (widget)));
    }
    widget.mouseExit (mouseEvent (widget, { -5.0f, -5.0f }));
    widget.setEnabled (false);
    sheet.shoot (widget, "disabled", w, h);
    widget.setEnabled (true);
}

void buttons (Sheet& sheet)
{
    sheet.beginRow ("Button");
    view::Button push ("Push", false, "A push button");
    hoverPressDisable (sheet, push, 100, 28);

    view::Button toggle ("Toggle", true, "A toggle button");
    toggle.setToggleState (true, false, nullptr);
    sheet.shoot (toggle, "on", 100, 28);

    view::Button left ("Left", true, {}), right ("Right", true, {});
    left.setShape (1);
    right.setShape (2);
    right.setToggleState (true, false, nullptr);
    sheet.clearStage();
    sheet.stage.addAndMakeVisible (left);
    sheet.stage.addAndMakeVisible (right);
    left.setBounds (0, 0, 80, 28);
    right.setBounds (80, 0, 80, 28);
    sheet.shootStage ("segmented", { 0, 0, 160, 28 });
    sheet.stage.removeChildComponent (&left);
    sheet.stage.removeChildComponent (&right);

    view::Button link ("Link style", false, {});
    link.setLinkStyle();
    sheet.shoot (link, "link", 100, 28);

    view::Button withIcon ("", true, {});
    withIcon.setIcon (view::makeIcon (view::EmbeddedIcon::gear));
    withIcon.getIcon()->useStyleFillColours (false);
    sheet.shoot (withIcon, "icon", 40, 28);
}

void iconButtons (Sheet& sheet)
{
    sheet.beginRow ("IconButton");
    view::IconButton toggle (view::makeIcon (view::EmbeddedIcon::gear), "Settings");
    toggle.useStyleFillColours (true);
    hoverPressDisable (sheet, toggle, 28, 28, false);
    toggle.setToggleState (true, true, false);
    sheet.shoot (toggle, "on", 28, 28);

    view::IconButton push (view::makeFilledIcon (view::EmbeddedIcon::folder), "Open");
    push.setToggleable (false);
    push.mouseEnter (mouseEvent (push, centreOf (push)));
    push.mouseDown (mouseEvent (push, centreOf (push)));
    sheet.shoot (push, "push pressed", 28, 28);

    view::IconButton two (view::makeIcon (view::EmbeddedIcon::pause), view::makeIcon (view::EmbeddedIcon::play), "Play");
    sheet.shoot (two, "two: off", 28, 28);
    two.setToggleState (true, true, false);
    sheet.shoot (two, "two: on", 28, 28);
}

void labelledButtons (Sheet& sheet)
{
    sheet.beginRow ("Button2");
    const auto* style = view::Style::getInstance();
    const view::Button2::Colours colours { juce::Colour (view::style::colours::text::primary), juce::Colour (view::style::colours::background::control),
                                           juce::Colour (view::style::colours::text::highlight),    juce::Colour (view::style::colours::panel::header),
                                           juce::Colour (view::style::colours::background::control),    juce::Colour (view::style::colours::text::primary) };
    view::Button2 plain ("Label");
    plain.setFont (style->getFont (14.0f));
    plain.setColours (colours);
    plain.setShape (30);
    plain.setIcon (view::makeIcon (view::EmbeddedIcon::folder));
    sheet.shoot (plain, "normal", 120, 28);
    plain.setHovered (true, true);
    sheet.shoot (plain, "hover", 120, 28);
    plain.setHovered (false, true);
    plain.setSelected (true, true);
    sheet.shoot (plain, "selected", 120, 28);

    view::Button2 tab ("Tab");
    tab.setFont (style->getFont (14.0f));
    tab.setColours (colours);
    tab.setShape (view::Button2::topLeft | view::Button2::topRight);
    sheet.shoot (tab, "tab shape", 90, 28);
}

void spinners (Sheet& sheet)
{
    sheet.beginRow ("Spinners, logo");
    view::Spinner spinner;
    spinner.tick();
    sheet.shoot (spinner, "spinner", 40, 40);
    view::Spinner_3Dot dots;
    for (int i = 0; i < 10; ++i)
        dots.tick();
    sheet.shoot (dots, "three dots", 60, 24);
    view::SatelliteSpinner satellite;
    satellite.tick();
    satellite.tick();
    satellite.tick();
    sheet.shoot (satellite, "satellite", 50, 50);

    view::LogoTitle::Options options;
    options.logoSize = 36;
    options.titleFontHeight = 34.0f;
    options.subtitleFontHeight = 14.0f;
    view::LogoTitle logo ("Quarn", "v0.1.0", options);
    sheet.shoot (logo, "logo title", logo.getWidth(), logo.getHeight());
}

void tabsAndHeaders (Sheet& sheet)
{
    sheet.beginRow ("Tab bar, header");
    const auto* style = view::Style::getInstance();
    view::TabBar bar;
    view::TabButton::Colours colours;
    colours.background = juce::Colour (view::style::colours::background::dark);
    colours.selectedBackground = juce::Colour (view::style::colours::panel::header);
    colours.text = juce::Colour (view::style::colours::text::dim);
    colours.selectedText = juce::Colour (view::style::colours::text::highlight);
    const juce::String captions[] { "Kit", "Sequencer", "Browser" };
    const view::EmbeddedIcon icons[] { view::EmbeddedIcon::gear, view::EmbeddedIcon::play, view::EmbeddedIcon::folder };
    for (int i = 0; i < 3; ++i)
    {
        auto tab = std::make_unique<view::TabButton> (i, captions[i], style->getFont (13.0f), view::makeIcon (icons[i]));
        tab->setColours (colours);
        bar.addTab (std::move (tab));
    }
    bar.setBackground (juce::Colour (view::style::colours::background::dark));
    sheet.shoot (bar, "first selected", 150, 109);
    bar.setSelectedIndex (1, nullptr);
    sheet.shoot (bar, "second selected", 150, 109);

    view::PanelHeader header ("Sample details", [] {});
    sheet.shoot (header, "header", 220, 20);
    header.setHighlightOnHover();
    header.mouseEnter (mouseEvent (header, centreOf (header)));
    sheet.shoot (header, "header hover", 220, 20);

    online::UserAccount account;
    data::DataValue menu ("show_user_menu", false, 1);
    view::UserAccountToolbarItem item (account, menu);
    for (int state = 0; state <= 4; ++state)
    {
        account.loginState.setValue (state, nullptr);
        sheet.shoot (item, "login " + juce::String (state), 28, 28);
    }
}

void knobs (Sheet& sheet)
{
    sheet.beginRow ("Knobs");
    data::DataValue gain ("gain", 0.0, 1, std::make_unique<data::Limits> (-24.0f, 24.0f, 0.1f));
    gain.setValue (9.0, nullptr);
    view::QuarnKnob knob (32, "Gain");
    knob.setLabelText ("Gain");
    knob.setArcColour (juce::Colour (view::style::colours::accent::violet));
    knob.attachToDataValue (&gain, nullptr);
    knob.setBipolar (true);
    sheet.shoot (knob, "bipolar", 60, 52);

    data::DataValue decay ("decay", 0.2, 1);
    decay.setValue (0.65, nullptr);
    view::QuarnKnob unipolar (32, "Decay");
    unipolar.setLabelText ("Decay");
    unipolar.setArcColour (juce::Colour (view::style::colours::accent::amber));
    unipolar.attachToDataValue (&decay, nullptr);
    sheet.shoot (unipolar, "normal", 60, 52);
    unipolar.getHoverDetector().mouseEnter (mouseEvent (unipolar.getSlider(), centreOf (unipolar.getSlider())));
    sheet.shoot (unipolar, "hover", 60, 52);
    unipolar.getHoverDetector().mouseExit (mouseEvent (unipolar.getSlider(), { -50.0f, -50.0f }));
    unipolar.setEnabled (false);
    sheet.shoot (unipolar, "disabled", 60, 52);

    data::DataValue a ("pitch", 0.0, 1), b ("pitch", 0.0, 1), c ("pitch", 0.0, 1);
    a.setValue (0.2, nullptr);
    b.setValue (0.5, nullptr);
    c.setValue (0.8, nullptr);
    view::QuarnMultiKnob multi;
    multi.setLabelText ("Pitch");
    multi.setArcColour (juce::Colour (view::style::colours::accent::sky));
    multi.setDataValues ({ &a, &b, &c }, nullptr);
    sheet.shoot (multi, "multi", 60, 52);
}

void switchesAndBars (Sheet& sheet)
{
    sheet.beginRow ("Switches, bars");
    const auto* style = view::Style::getInstance();
    view::ToggleSwitch playback (view::ToggleSwitch::horizontal, "Sequencer note playback on/off");
    playback.setColours (juce::Colour (view::style::colours::outline::normal), juce::Colour (view::style::colours::accent::alertDark), juce::Colour (view::style::colours::text::primary),
                         style->getDropShadow (1.0f));
    playback.setLabels ("On", "Off");
    playback.setLabelFont (view::style::fonts::panel (16.0f));
    playback.setBounds (0, 0, 70, 26);
    playback.setThumbRange (13.0f, 10.0f);
    sheet.shoot (playback, "off", 70, 26);
    playback.setState (1, true, false);
    playback.resized();
    sheet.shoot (playback, "on", 70, 26);
    playback.setEnabled (false);
    sheet.shoot (playback, "disabled", 70, 26);

    view::ToggleSwitch pad (view::ToggleSwitch::vertical, "Mute");
    pad.setColours (juce::Colour (view::style::colours::outline::normal), juce::Colour (view::style::colours::text::primary), style->getDropShadow (1.0f));
    pad.setBounds (0, 0, 15, 30);
    pad.setThumbRange (4.0f, 6.0f);
    sheet.shoot (pad, "vertical", 15, 30);
    pad.setState (1, true, false);
    pad.resized();
    sheet.shoot (pad, "vertical on", 15, 30);

    view::ProgressBar progress;
    progress.setColours (juce::Colour (view::style::colours::panel::body), juce::Colour (view::style::colours::outline::normal));
    progress.setProgress (0.6f, false);
    sheet.shoot (progress, "progress 60%", 160, 14);

    view::SampleColourBar colours;
    model::Sample first, second, third;
    first.sampleColour.setValue ("ff9b03f4", nullptr);
    second.sampleColour.setValue ("fff8a310", nullptr);
    third.sampleColour.setValue ("ff80dfff", nullptr);
    colours.setSamples ({ &first, &second, &third });
    first.loadProgress.setValue (1.0, nullptr);
    third.loadProgress.setValue (1.0, nullptr);
    sheet.shoot (colours, "colours (one loading)", 160, 6);
}

void accordionAndDropDown (Sheet& sheet)
{
    sheet.beginRow ("Accordion, drop-down");
    view::AccordionCollapsableView section ("Random");
    auto* content = new SelfSizingLabel ("Content of the section");
    content->setColour (juce::Label::textColourId, juce::Colour (view::style::colours::text::primary));
    section.setContent (content);
    content->setSize (180, 40);
    section.setBounds (0, 0, 180, 20);
    sheet.shoot (section, "closed", 180, 20);
    section.setOpen (true);
    sheet.settle();
    sheet.shoot (section, "open", 180, section.getHeight());

    view::DropDownSelect select (1, 0, "Layout");
    select.addItems ({ { "General MIDI", 1 }, { "Root note", 2 }, { "Launchpad", 3 } });
    select.addItem ("", view::DropDownSelect::separatorId);
    select.addItem ("Disabled item", 4);
    select.setItemEnabled (4, false);
    select.setSelectedId (2, false);
    hoverPressDisable (sheet, select, 160, 28, false);
    select.setShowMultiple (true);
    sheet.shoot (select, "multiple", 160, 28);
    select.setShowMultiple (false);
    select.showPopup();
    sheet.shootStage ("open list", { 0, 0, 160, 28 + 5 * 26 });
    select.hidePopup (true);

    view::DropDownSelect tab (0, 1, "Mode");
    sheet.shoot (tab, "tab look", 28, 28);
}

void numbersAndRanges (Sheet& sheet)
{
    sheet.beginRow ("Number, range");
    view::NumberSlider tempo ("Tempo");
    tempo.setRange (40.0, 300.0);
    tempo.setSuffix (" BPM");
    tempo.setValue (120.0);
    tempo.setLabelColour (juce::Label::backgroundColourId, juce::Colour (view::style::colours::background::control));
    tempo.setLabelColour (juce::Label::textColourId, juce::Colour (view::style::colours::text::primary));
    tempo.setLabelColour (juce::Label::outlineColourId, juce::Colour (view::style::colours::outline::normal));
    tempo.setFont (view::style::fonts::panel (15.0f));
    sheet.shoot (tempo, "number", 90, 24);
    tempo.mouseEnter (mouseEvent (tempo, centreOf (tempo)));
    sheet.shoot (tempo, "number hover", 90, 24);
    tempo.mouseExit (mouseEvent (tempo, { -5.0f, -5.0f }));
    tempo.setEnabled (false);
    sheet.shoot (tempo, "number disabled", 90, 24);

    view::RangeBar range;
    range.setRange ({ 0.2f, 0.7f });
    sheet.shoot (range, "range", 160, 12);
    range.setEnabled (false);
    sheet.shoot (range, "range disabled", 160, 12);

    view::IconButton icon (view::makeIcon (view::EmbeddedIcon::folder), "Open a folder");
    icon.useStyleFillColours (true);
    view::LabelButton caption (icon, juce::Colour (view::style::colours::text::primary), juce::Colours::white);
    caption.setText ("Open folder", juce::dontSendNotification);
    caption.setFont (view::style::fonts::panel (14.0f));
    sheet.clearStage();
    sheet.stage.addAndMakeVisible (icon);
    sheet.stage.addAndMakeVisible (caption);
    icon.setBounds (0, 2, 20, 20);
    caption.setBounds (22, 0, 100, 24);
    sheet.shootStage ("label button", { 0, 0, 122, 24 });
    caption.mouseEnter (mouseEvent (caption, centreOf (caption)));
    sheet.shootStage ("label button hover", { 0, 0, 122, 24 });
    sheet.clearStage();

    view::LabeledControl labeled;
    labeled.setText ("Decay");
    auto knob = std::make_unique<view::QuarnKnob> (32, "Decay");
    knob->setArcColour (juce::Colour (view::style::colours::accent::amber));
    labeled.setControl (std::move (knob), {});
    sheet.shoot (labeled, "labeled control", 60, 56);

    view::MultiFileList empty ({});
    empty.setEmptyText ("Drop sample folders here");
    sheet.shoot (empty, "folders: empty", 300, 140);
    view::MultiFileList folders ({});
    folders.setFindButtonVisible (true);
    folders.addFiles ({ juce::File::getSpecialLocation (juce::File::tempDirectory), juce::File ("/no/such/folder") }, false);
    folders.getListBox().selectRow (1);
    folders.setHighlighted (true);
    sheet.shoot (folders, "folders: missing selected", 300, 140);
}

void overlays (Sheet& sheet)
{
    sheet.beginRow ("Overlays");
    const auto* style = view::Style::getInstance();

    juce::Label panel ({}, "Account panel");
    panel.setColour (juce::Label::backgroundColourId, juce::Colour (view::style::colours::panel::body));
    panel.setColour (juce::Label::textColourId, juce::Colour (view::style::colours::text::primary));
    panel.setJustificationType (juce::Justification::centred);
    view::BackgroundBlocker blocker (panel, { 0, 0, 120, 60 });
    sheet.shoot (blocker, "blocker", 200, 120);

    juce::ScrollBar bar (true);
    view::LookAndFeel_TesScrollbar look;
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (view::style::colours::text::primary));
    bar.setRangeLimits (0.0, 100.0);
    bar.setCurrentRange (20.0, 30.0);
    bar.setLookAndFeel (&look);
    bar.mouseEnter (mouseEvent (bar, centreOf (bar)));
    sheet.shoot (bar, "scrollbar", 10, 120);
    bar.setLookAndFeel (nullptr);

    view::TooltipDisplay display (style->getFont (18.0f), juce::Colour (view::style::colours::text::primary));
    sheet.clearStage();
    sheet.stage.addAndMakeVisible (display);
    display.setBounds (0, 0, 260, 30);
    display.setClock ([] { return std::int64_t (0); });
    view::IconButton source (view::makeIcon (view::EmbeddedIcon::gear), "Show the settings");
    sheet.stage.addAndMakeVisible (source);
    source.setBounds (300, 0, 10, 10);
    display.poll (&source);
    display.setClock ([] { return std::int64_t (1000000000); });
    display.poll (&source);
    sheet.shootStage ("status tooltip", { 0, 0, 260, 30 });
    sheet.clearStage();

    view::LookAndFeel_ToolTip tipLook;
    const juce::String tip ("Loads the selected kit and replaces the samples of every pad");
    const auto tipBounds = tipLook.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 1000, 1000 });
    juce::Image tipImage (juce::Image::ARGB, tipBounds.getWidth(), tipBounds.getHeight(), true);
    {
        juce::Graphics g (tipImage);
        tipLook.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight());
    }
    juce::ImageComponent tipView;
    tipView.setImage (tipImage);
    sheet.shoot (tipView, "pop-up tooltip", tipBounds.getWidth(), tipBounds.getHeight());

    struct Host final : public juce::Component, public view::ConfirmationDialogOwner
    {
        Host() { attachTo (this); }
    };
    Host host;
    sheet.clearStage();
    sheet.stage.addAndMakeVisible (host);
    sheet.stage.setBounds (0, 0, 760, 260);
    host.setBounds (0, 0, 760, 260);
    host.getDialog().show ({ "Delete map", "Delete this map?\nIts layout is lost.", view::ConfirmationDialog::yesNoButtons(), 0 },
                           [] (int) {});
    sheet.shootStage ("confirmation", { 0, 0, 760, 260 });
    host.getDialog().show ({ "Saved", "The kit was saved.", view::ConfirmationDialog::okButtons(), 3000 }, [] (int) {});
    sheet.shootStage ("countdown", { 0, 0, 760, 260 });
    sheet.clearStage();

    view::ToastNotificationDisplay toasts;
    toasts.showNotification (0, "The expansion was installed");
    toasts.showNotification (1, "An update is available");
    toasts.showNotification (2, "Low disk space");
    toasts.showNotification (3, "The download failed");
    toasts.getToast (1)->mouseEnter (mouseEvent (*toasts.getToast (1), { 5.0f, 5.0f }));
    sheet.shoot (toasts, "toasts (second hovered)", 320, 120);

    view::html::GSiHtmlTextEdit html;
    html.setFontSize (15.0f);
    html.setHtmlText ("<h3>Vintage Kit</h3>A <b>dry</b>, <i>punchy</i> kit.<br><ul><li>48 samples</li>"
                      "<li><font color=\"#f8a310\">Round robins</font></li></ul>See <a href=\"https://example.com\">the page</a>.");
    html.hoverIndex (html.getLinks().empty() ? 0 : html.getLinks()[0].start);
    sheet.shoot (html, "mini-HTML, link hovered", 300, 190);
}

void listsAndChevrons (Sheet& sheet)
{
    sheet.beginRow ("List box, chevron");

    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<juce::Component*> rows;
    for (const auto* text : { "Audio", "MIDI", "Content", "Account", "Updates", "About" })
    {
        auto& label = *labels.emplace_back (std::make_unique<juce::Label> (juce::String(), text));
        label.setColour (juce::Label::textColourId, juce::Colour (view::style::colours::text::primary));
        label.setSize (10, 28);
        rows.push_back (&label);
    }
    view::TessaListBox list;
    list.setDefaultScrollBarColours();
    list.setRows (&rows);
    sheet.shoot (list, "list (scrolls)", 160, 120);

    for (const auto amount : { 0.0f, 0.5f, 1.0f })
    {
        view::MinimiseMaximiseIndicator morph (view::MinimiseMaximiseIndicator::morphing);
        morph.setOpenAmount (amount);
        sheet.shoot (morph, "morph " + juce::String (amount, 1), 24, 24);
    }
    view::MinimiseMaximiseIndicator rotating (view::MinimiseMaximiseIndicator::rotating);
    rotating.setOpenAmount (0.5f);
    sheet.shoot (rotating, "rotate 0.5", 24, 24);
    view::MinimiseMaximiseIndicator sideways (view::MinimiseMaximiseIndicator::morphing);
    sideways.setHorizontal();
    sheet.shoot (sideways, "horizontal", 24, 24);
    sideways.setEnabled (false);
    sheet.shoot (sideways, "disabled", 24, 24);
}

void waveformTools (Sheet& sheet)
{
    sheet.beginRow ("Envelope, ruler");
    const auto* style = view::Style::getInstance();

    data::DataIDRegistry registry;
    data::UndoManager undo;
    model::Sample sample;
    sample.registerIDs (registry);
    sample.setUndoManager (&undo);
    sample.sampleColour.setValue ("fff8a310", nullptr);
    sample.sampleStart.setValue (0.2, nullptr);
    sample.fadeInEnd.setValue (0.5, nullptr);
    sample.fadeOutStart.setValue (1.6, nullptr);
    sample.sampleEnd.setValue (2.4, nullptr);

    view::EnvelopeDisplay envelope (undo);
    envelope.setBounds (0, 0, 300, 90);
    envelope.setLength (3.0f);
    envelope.setWaveformArea ({ 10, 15, 280, 60 });
    envelope.setSample (&sample);
    sheet.shoot (envelope, "envelope", 300, 90);
    auto& fadeIn = envelope.getHandle (1);
    fadeIn.getHoverDetector().mouseEnter (mouseEvent (fadeIn, centreOf (fadeIn)));
    fadeIn.mouseDown (mouseEvent (fadeIn, centreOf (fadeIn)));
    sheet.shoot (envelope, "fade in hovered, pressed", 300, 90);
    fadeIn.mouseUp (mouseEvent (fadeIn, centreOf (fadeIn)));
    envelope.setSample (nullptr);

    view::WaveformRuler ruler (style->getFont (12.0f), juce::Colour (view::style::colours::text::primary));
    ruler.setVisibleLength (2.0f);
    sheet.shoot (ruler, "ruler 2 s", 400, 30);
    ruler.setVisibleStart (0.45f);
    ruler.setVisibleLength (0.3f);
    sheet.shoot (ruler, "ruler 0.3 s", 400, 30);
}

void randomButtons (Sheet& sheet)
{
    sheet.beginRow ("Random button");
    view::RandomButton kit ("Drum Kit", view::makeIcon (view::EmbeddedIcon::folder), "Pick a random kit");
    sheet.shoot (kit, "normal", 100, 140);
    kit.getHoverDetector().mouseEnter (mouseEvent (kit, { 50.0f, 50.0f }));
    sheet.shoot (kit, "hover", 100, 140);
    kit.getHoverDetector().mouseExit (mouseEvent (kit, { -5.0f, -5.0f }));
    kit.mouseUp (mouseEvent (kit, { 50.0f, 120.0f }));
    sheet.shootUnsettled ("flash", { 0, 0, 100, 140 });
    view::RandomButton spliced ("Loop\nSpliced", view::makeIcon (view::EmbeddedIcon::play), "Pick a random spliced loop");
    sheet.shoot (spliced, "two lines", 100, 160);
}

void welcomeScreen (Sheet& sheet)
{
    sheet.beginRow ("Welcome screen");

    struct FolderView final : public view::WelcomeScreen::ContentFolderView
    {
        void addOnFinished (data::CallbackHandles&, std::function<void()>) override {}
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (view::style::colours::panel::header));
            g.setColour (juce::Colour (view::style::colours::text::primary));
            g.drawText ("Content Folder", getLocalBounds(), juce::Justification::centred);
        }
    };
    struct Host final : public view::WelcomeScreen::Host
    {
        void dismiss (view::WelcomeScreen&) override {}
        std::unique_ptr<view::WelcomeScreen::ContentFolderView> createContentFolderView (juce::AudioProcessor&, model::BrowserModel&,
                                                                                         model::BrowserSettings&, model::Settings&) override
        {
            return std::make_unique<FolderView>();
        }
    };

    Host host;
    quarn_test::TestProcessor processor;
    model::Core core;
    auto* browser = core.addChildGroup (std::make_unique<model::BrowserModel>(), nullptr);
    browser->addChildGroup (std::make_unique<model::BrowserSettings>(), nullptr);
    core.addChildGroup (std::make_unique<model::Settings>(), nullptr);

    view::WelcomeScreen screen (host, processor, &core);
    sheet.shoot (screen, "greeting", 1040, 700);
    auto& button = screen.getContinueButton();
    screen.getHoverDetector().mouseEnter (mouseEvent (button, centreOf (button)));
    sheet.shoot (screen, "button hovered", 1040, 700);
    screen.getHoverDetector().mouseExit (mouseEvent (button, { -500.0f, -500.0f }));
    button.mouseDown (mouseEvent (button, centreOf (button)));
    button.mouseUp (mouseEvent (button, centreOf (button)));
    for (int i = 0; i < 7; ++i)
        sheet.stage.step (0.05f);
    sheet.shootUnsettled ("first run, sliding", { 0, 0, 1040, 700 });
    sheet.shoot (screen, "first run, folder view", 1040, 700);
}

struct NoLearnQueue final : public control_mapping::MIDIMapper::MessageThreadQueue
{
    void postMidiLearnMessage (control_mapping::MIDIMapper&, const juce::MidiMessage&) override {}
    void postCommandValue (control_mapping::MIDIMapper&, const control_mapping::MIDIMapper::Command*, float) override {}
};

/** The whole settings panel, scrolled to its top and its end, with a learn running and the
    scale override unlocked in the second shot. */
void settingsPanel (Sheet& sheet)
{
    constexpr int width = 700, height = 900;
    model::Settings settings;
    settings.undoMidiNote.setValue (39204, nullptr);
    NoLearnQueue queue;
    control_mapping::MIDIMapper mapper (queue);
    data::DataValue visible ("show_settings_panel", true, 1);
    view::SettingsView panel ("Settings", &visible);
    panel.setSize (width, height);
    view::populateSettingsView (settings, panel, mapper);

    sheet.beginRow ("Settings panel");
    sheet.shoot (panel, "top", width, height);

    settings.autoUiScaleWithResize.setValue (false, nullptr);
    settings.redoMidiNote.setValue (45831, nullptr);
    auto& list = panel.getRowList();
    list.setViewPosition (0, list.getViewedComponent()->getHeight());
    sheet.shoot (panel, "end, scale unlocked", width, height);
    sheet.clearStage();
}

juce::Image renderSheet (float scale)
{
    Sheet sheet (scale);
    buttons (sheet);
    iconButtons (sheet);
    labelledButtons (sheet);
    spinners (sheet);
    tabsAndHeaders (sheet);
    knobs (sheet);
    switchesAndBars (sheet);
    accordionAndDropDown (sheet);
    numbersAndRanges (sheet);
    overlays (sheet);
    listsAndChevrons (sheet);
    waveformTools (sheet);
    randomButtons (sheet);
    welcomeScreen (sheet);
    settingsPanel (sheet);
    return sheet.compose();
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "view_contact_sheet.png");

    const auto one = renderSheet (1.0f);
    const auto two = renderSheet (2.0f);
    juce::Image both (juce::Image::RGB, juce::jmax (one.getWidth(), two.getWidth()), one.getHeight() + two.getHeight(), true);
    {
        juce::Graphics g (both);
        g.fillAll (juce::Colour (0xff101113));
        g.drawImageAt (one, 0, 0);
        g.drawImageAt (two, 0, one.getHeight());
    }

    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (both, stream))
    {
        std::cerr << "Could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    view::Style::deleteInstance();
    return 0;
}
