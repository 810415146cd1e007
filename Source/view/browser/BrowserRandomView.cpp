/*
 * Offers four buttons that load random content from the browser into the application. A click runs
 * one of the loadRandom methods, which asks the browser model for a kit path, a sequence path or
 * both, and passes them to load. There the paths are checked, a dialog explains a pick that cannot
 * be made, and otherwise the parts are loaded inside one undo transaction. The button table, the
 * action list and the button vector share one order, which ties a caption to its action and its
 * help entry.
 */
#include "view/browser/BrowserRandomView.h"

#include "data/BackgroundJob.h"
#include "data/UndoManager.h"
#include "model/Application.h"
#include "model/content/BrowserModel.h"
#include "model/content/ContentLoading.h"
#include "model/ResourcePath.h"
#include "model/SequenceData.h"
#include "view/browser/BrowserIcons.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/HelpItem.h"

namespace view
{
namespace
{
constexpr float tileCaptionFontHeight = 14.0f;
constexpr int buttonWidth = 68, buttonHeight = 103, buttonPitch = 72;

// Describes one button; the newline in a caption breaks it into two lines on the tile.
struct ButtonSpec
{
    const char* caption;
    const char* tooltip;
    BrowserIcon drawing;
    const char* helpName;
};

const ButtonSpec buttonSpecs[] = {
    { "Loop", "Pick a random Loop from the browser", BrowserIcon::loop, "Random Loop" },
    { "Drum Kit", "Pick a random Drum Kit from the browser", BrowserIcon::drumKit, "Random Drum Kit" },
    { "Sequence", "Pick a random Sequence from the browser", BrowserIcon::sequence, "Random Sequence" },
    { "Loop\nSpliced", "Create a new Loop from a random Drum Kit and a random Sequence", BrowserIcon::loop,
      "Random Spliced Loop" },
};

constexpr const char* nothingToPickTitle = "Nothing to pick";
constexpr const char* contentNotReadText = "The content folder is still being read. Try again in a moment.";

} // namespace

BrowserRandomView::BrowserRandomView (model::BrowserModel& browserModelToUse, model::Application& applicationToUse)
    : browserModel (browserModelToUse), application (applicationToUse)
{
    data::assertMessageThread();
    setOpaque (true);
    // Matched to buttonSpecs by index, so a reordered or added button needs the same change in
    // both arrays.
    const std::function<void()> actions[] = { [this] { loadRandomLoop(); }, [this] { loadRandomDrumKit(); },
                                              [this] { loadRandomSequence(); }, [this] { loadRandomSplicedLoop(); } };
    for (size_t i = 0; i < std::size (buttonSpecs); ++i)
    {
        const auto& spec = buttonSpecs[i];
        auto drawing = makeBrowserIcon (spec.drawing);
        // Just the black parts are recoloured here; red and white stay as drawn, unlike in
        // renderBrowserIcon.
        if (drawing != nullptr)
            drawing->replaceColour (juce::Colours::black, juce::Colour (style::colours::icon::normal));
        auto button = std::make_unique<RandomButton> (spec.caption, std::move (drawing), spec.tooltip);
        // "Sequence" is the widest caption and has to fit the button on one line; "Loop Spliced"
        // takes two, which fit under the picture only without the editor's default indents.
        button->getCaption().applyFontToAllText (style::fonts::panel (tileCaptionFontHeight));
        button->getCaption().setIndents (0, 0);
        // The title is what assistive technology reads out, so the line break becomes a space:
        // "Loop\nSpliced" gives "Random Loop Spliced".
        button->setTitle (juce::String ("Random ") + juce::String (spec.caption).replace ("\n", " "));
        button->getIconButton().setTitle (button->getTitle());
        // The action is copied into the handler, because the local array is gone once the
        // constructor returns.
        button->onClick = [action = actions[i]] (bool clicked)
        {
            if (clicked)
                action();
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}

BrowserRandomView::~BrowserRandomView()
{
    // The handlers capture this view, so they are dropped before its members are destroyed.
    for (auto& button : buttons)
        button->onClick = nullptr;
}

// An empty path stands for a part that was not asked for, an invalid one for a pick that failed.
// One invalid path stops the whole load, even when the other is good, and so do two empty ones.
// The single picks pass an empty path for the other part, so an empty path has to count as valid
// for them to load anything.
void BrowserRandomView::load (const juce::String& stepName, const model::ResourcePath& drumKit, const model::ResourcePath& sequence,
                              const juce::String& whatIsMissing)
{
    const auto hasKit = drumKit.isValid() && drumKit.toString().isNotEmpty();
    const auto hasSequence = sequence.isValid() && sequence.toString().isNotEmpty();
    if (! drumKit.isValid() || ! sequence.isValid() || (! hasKit && ! hasSequence))
    {
        // A button that does nothing looks broken: say what the pick needs.
        if (auto* dialog = ConfirmationDialogOwner::findDialog (this))
            dialog->show ({ nothingToPickTitle,
                            browserModel.isContentReady() ? "There is no " + whatIsMissing + " in the content folder yet."
                                                          : juce::String (contentNotReadText),
                            ConfirmationDialog::okButtons(), 0 },
                          [] (int) {});
        return;
    }

    // Opened after the checks, so a refused pick starts no transaction. It stays open until the
    // method returns, which puts kit and sequence into the same named step.
    const data::ScopedTransaction step (application.getUndoManager(), stepName);

    // Failures are not reported: a pick is a suggestion, and the transaction keeps what loaded.
    if (hasKit)
        juce::ignoreUnused (model::loadDrumKitResource (drumKit, application, this));
    if (hasSequence)
        juce::ignoreUnused (model::loadSequenceDataIntoClipPlayer (sequence, application, this));
}

// Serves both loop buttons, which differ solely in the flag handed to the model. They share the
// undo name, and a spliced pick that fails also reports a missing "Loop".
void BrowserRandomView::loadLoop (bool fromSameLoop)
{
    model::ResourcePath drumKit (juce::String {}), sequence (juce::String {});
    // Both paths are passed in empty and filled in by the model.
    browserModel.getRandomLoop (fromSameLoop, drumKit, sequence);
    load ("Load Random Loop", drumKit, sequence, "Loop");
}

void BrowserRandomView::loadRandomLoop() { loadLoop (true); }
void BrowserRandomView::loadRandomSplicedLoop() { loadLoop (false); }

void BrowserRandomView::loadRandomDrumKit()
{
    load ("Load random Drum Kit", browserModel.getRandomDrumKit(), model::ResourcePath (juce::String {}), "Drum Kit");
}

void BrowserRandomView::loadRandomSequence()
{
    load ("Load random Sequence", model::ResourcePath (juce::String {}), browserModel.getRandomSequence(), "Sequence");
}

std::unique_ptr<HelpSection> BrowserRandomView::getHelpSection()
{
    auto section = std::make_unique<HelpSection> ("browser_random", "Browser Random", this);
    // Help names are paired with buttons by index, so nothing is added unless the two counts
    // agree.
    if (buttons.size() == std::size (buttonSpecs))
        for (size_t i = 0; i < buttons.size(); ++i)
            section->addItem (std::make_unique<HelpItem> (buttonSpecs[i].helpName, buttons[i].get()));
    return section;
}

void BrowserRandomView::paint (juce::Graphics& g) { g.fillAll (juce::Colour (style::colours::background::dark)); }

void BrowserRandomView::resized()
{
    // The height is fixed. Setting it calls resized again at once, and that inner call places the
    // buttons, so this one can return.
    if (getHeight() != viewHeight)
    {
        setSize (getWidth(), viewHeight);
        return;
    }

    if (buttons.size() != 4)
        return;

    // Centres the row. Four pitches of 72 include a gap of 4 after the last button, which the + 4
    // takes off again, leaving 284. A width of 400 gives (400 - 288 + 4) / 2 = 58, with 58 left
    // over on the right too.
    const auto x0 = (getWidth() - 4 * buttonPitch + 4) / 2;
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (x0 + buttonPitch * static_cast<int> (i), (viewHeight - buttonHeight) / 2, buttonWidth, buttonHeight);
}
} // namespace view
