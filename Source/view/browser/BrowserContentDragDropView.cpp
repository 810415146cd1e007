/*
 * Covers the view with a shade, a large icon and a hint while browser content is dragged over it,
 * and loads the content when it is dropped. A drag description is a var with properties such as
 * content_type, name and a file path; the type picks the icon on entry and the loader on drop.
 * Entering and leaving fade the overlay through one tween, while a drop hides it at once. The kit
 * and sequence loaders are shared between single drops and loops, which decides who opens the undo
 * step.
 */
#include "view/browser/BrowserContentDragDropView.h"

#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/Core.h"
#include "model/content/ContentLoading.h"
#include "model/map/Library.h"
#include "model/ResourcePath.h"
#include "model/SequenceData.h"
#include "model/Settings.h"
#include "view/browser/BrowserIcons.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"

namespace view
{
namespace
{
constexpr float hintFontHeight = 30.0f;
constexpr float fadeSpeed = 10.0f;
constexpr int hintTop = 100, hintHeight = 40, iconTop = 150, iconSize = 300;

// Recolours the black parts of the icon to the primary text colour. The result may be null, which
// the callers and paint allow for.
std::unique_ptr<juce::Drawable> makeTypeIcon (BrowserIcon which)
{
    auto drawable = makeBrowserIcon (which);
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, juce::Colour (style::colours::text::primary));
    return drawable;
}

// A missing property gives an empty string, so the loaders can treat an absent path like an empty
// one.
juce::String textOf (const juce::var& description, const char* key)
{
    const auto& value = description[juce::Identifier (key)];
    return value.isVoid() ? juce::String() : value.toString();
}
} // namespace

BrowserContentDragDropView::BrowserContentDragDropView (model::Application& applicationToUse) : application (applicationToUse)
{
    // The keys must match the content_type strings exactly: itemDragEnter looks the icon up by
    // that text, and isInterestedInDragSource and itemDropped compare against the same four names.
    icons["Loop"] = makeTypeIcon (BrowserIcon::loop);
    icons["Sequence"] = makeTypeIcon (BrowserIcon::sequence);
    icons["DrumKit"] = makeTypeIcon (BrowserIcon::drumKit);
    icons["QuarnSampleMap"] = makeTypeIcon (BrowserIcon::map);
    // The map icon has a second colour to replace. The null check is needed because the entry
    // exists even when no drawable could be made.
    if (auto& map = icons["QuarnSampleMap"]; map != nullptr)
        map->replaceColour (juce::Colour (style::colours::icon::fillKey), juce::Colour (style::colours::content::map));

    hintLabel.setFont (style::fonts::main (hintFontHeight));
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (style::colours::text::primary));
    hintLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (hintLabel);

    setInterceptsMouseClicks (false, false);
    // Tween value, alpha and visibility start out in agreement, so the first fade-in begins from a
    // hidden view.
    fade.setValue (0.0f);
    setAlpha (0.0f);
    setVisible (false);
}

// The tween's callbacks use this object, so the tween is stopped before the members go.
BrowserContentDragDropView::~BrowserContentDragDropView() { fade.stop(); }

bool BrowserContentDragDropView::isInterestedInDragSource (const SourceDetails& details)
{
    const auto& type = details.description["content_type"];
    if (type.isVoid())
        return false;
    const auto text = type.toString();
    return text == "DrumKit" || text == "Sequence" || text == "Loop" || text == "QuarnSampleMap";
}

// Used for both directions, 1 to show and 0 to hide. A drag that returns during a fade-out simply
// gets a new target.
void BrowserContentDragDropView::fadeTo (float target)
{
    fade.animateToAtSpeed (
        target, fadeSpeed, [this] (float& value) { onTweenUpdate (value); }, [this] (float& value) { onTweenComplete (value); });
}

void BrowserContentDragDropView::onTweenUpdate (float& value)
{
    setAlpha (value);
    // A fade-in starts at 0 too: only a fade-out that has arrived hides the view.
    if (value <= 0.0f && fade.getTargetValue() <= 0.0f)
        setVisible (false);
}

// The final value gets the same handling as every step, so a fade-out that ends at 0 also hides
// the view.
void BrowserContentDragDropView::onTweenComplete (float& value) { onTweenUpdate (value); }

void BrowserContentDragDropView::itemDragEnter (const SourceDetails& details)
{
    const auto& description = details.description;
    if (description.isVoid())
        return;

    // The view has to be visible before the fade starts, since alpha alone would not show a hidden
    // component.
    if (! isVisible())
        setVisible (true);
    fadeTo (1.0f);

    const auto& type = description["content_type"];
    const auto& name = description["name"];
    if (type.isString() && name.isString())
    {
        if (const auto found = icons.find (type.toString()); found != icons.end())
        {
            currentType = type.toString();
            // For a loop called Dusty the hint reads: Load Loop: 'Dusty'.
            hintLabel.setText ("Load " + currentType + ": '" + name.toString() + "'", juce::dontSendNotification);
            currentIcon = found->second.get();
        }
        else
        {
            currentIcon = nullptr;
        }
    }
    else
    {
        currentType = {};
        currentIcon = nullptr;
    }
    // The view's size has not changed, so nothing else would lay it out here; the newly chosen
    // icon still needs its bounds.
    resized();
    repaint();
}

void BrowserContentDragDropView::itemDragExit (const SourceDetails&) { fadeTo (0.0f); }

void BrowserContentDragDropView::itemDropped (const SourceDetails& details)
{
    // The overlay goes away before any loading begins, so it does not cover an error dialog opened
    // by a loader.
    fade.setValue (0.0f);
    setAlpha (0.0f);
    setVisible (false);

    const auto& description = details.description;
    if (description.isVoid())
        return;

    const auto type = textOf (description, "content_type");
    if (type == "DrumKit")
        loadDrumKit (description, true);
    else if (type == "Sequence")
        loadSequence (description, true);
    else if (type == "Loop")
        loadLoop (description);
    else if (type == "QuarnSampleMap")
        loadMap (description);
}

void BrowserContentDragDropView::loadDrumKit (const juce::var& description, bool ownTransaction)
{
    // A description without a kit path is skipped without a message, so a loop that names no kit
    // still goes on to its sequence.
    const auto path = textOf (description, "drum_kit_file_path");
    if (path.isEmpty())
        return;

    const model::ResourcePath location (path);
    if (! location.isValid())
    {
        showError ("Drum Kit file does not exist: \n" + path);
        return;
    }

    data::ScopedTransaction step;
    // Without its own step the load runs inside whatever transaction the caller has open, as
    // loadLoop does; beginning one here would break the loop's single undo step.
    if (ownTransaction)
        step.begin (application.getUndoManager(), "Load drum kit from file");
    const auto result = model::loadDrumKitResource (location, application, &ownerTag);
    // The step is closed before a possible error is shown, so the dialog is not opened in the
    // middle of this loader's transaction.
    step.end();

    if (result.failed())
        showError (result.getErrorMessage());
}

void BrowserContentDragDropView::loadSequence (const juce::var& description, bool ownTransaction)
{
    const auto path = textOf (description, "sequence_file_path");
    const model::ResourcePath location (path);
    if (! location.isValid())
    {
        showError ("Sequence does not exist: \n" + path);
        return;
    }

    data::ScopedTransaction step;
    if (ownTransaction)
        step.begin (application.getUndoManager(), "Load Sequence file");
    const auto error = model::loadSequenceDataIntoClipPlayer (location, application, &ownerTag);
    step.end();

    if (error.isNotEmpty())
        showError (error);
}

void BrowserContentDragDropView::loadLoop (const juce::var& description)
{
    const auto selfContained = static_cast<bool> (description.getProperty ("self_contained", false));
    // One step spans the whole function, so undoing a loop takes back kit and sequence together.
    const data::ScopedTransaction step (application.getUndoManager(), "Load Loop");

    if (selfContained)
    {
        const auto path = textOf (description, "loop_file_path");
        const model::ResourcePath location (path);
        if (! location.isValid())
            showError ("Loop does not exist: \n" + path);
        else if (const auto result = model::loadLoopResource (location, application, &ownerTag); result.failed())
            showError (result.getErrorMessage());
    }
    else
    {
        // A loop that is not self-contained is a pair of files named in the same description. Both
        // loaders run in turn, and a kit that fails to load does not keep the sequence from being
        // tried.
        loadDrumKit (description, false);
        loadSequence (description, false);
    }
}

void BrowserContentDragDropView::loadMap (const juce::var& description)
{
    const auto& path = description["map_file_path"];
    if (! path.isString())
        return;

    const model::ResourcePath location (path.toString());
    if (! location.isValid())
        return;

    // The settings are reached through the application's parent group. If that is not a Core, or
    // the Core has no Settings child, the map is not opened.
    auto* core = dynamic_cast<model::Core*> (application.getParentGroup());
    auto* settings = core != nullptr ? core->getChildOfType<model::Settings>() : nullptr;
    if (settings == nullptr)
        return;

    [[maybe_unused]] const auto opened = model::Library::openMapFile (location, &application, settings);
}

void BrowserContentDragDropView::showError (const juce::String& message)
{
    // The dialog is looked up starting from this component; if none is found, the message is not
    // shown.
    if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
        dialog->showError (message);
}

void BrowserContentDragDropView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (style::colours::shade::modal));
    // With no icon for the dragged type, just the shade and the hint label appear.
    if (currentIcon != nullptr)
        currentIcon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}

void BrowserContentDragDropView::resized()
{
    const auto w = getWidth();
    // The hint keeps 10 pixels free on either side: w = 400 gives b = 380 and x = 10. Up to a
    // width of 20 it is 0 instead of negative.
    const auto b = w < 21 ? 0 : w - 20;
    hintLabel.setBounds (w / 2 - b / 2, hintTop, b, hintHeight);
    // The icon area has a fixed size and is centred across: at w = 400 it spans 50 to 350, and in
    // a view narrower than 300 it reaches past both edges.
    iconArea = { w / 2 - iconSize / 2, iconTop, iconSize, iconSize };
    if (currentIcon != nullptr)
        currentIcon->setBounds (iconArea);
}
} // namespace view
