/*
 * Keeps a list of folders, shows it in a list box and lets the user add, remove and relocate
 * entries. Chosen and dropped folders go through addChosenFiles, which asks before taking very
 * large ones, and then addFiles; text from setFilesFromString goes to addFiles directly, unasked
 * and unannounced. Whether a folder exists is looked up in the background into missingByPath,
 * which the row text, the row colours and the find button read. Code that changes the list must
 * also refresh the box, the existence check and the empty component.
 */
#include "view/toolkit/MultiFileList.h"

#include "model/map/VeryLargeSampleFolder.h"
#include "view/Style.h"
#include "view/StyleSheet.h"
#include "view/toolkit/ConfirmationDialog.h"
#include "view/toolkit/FolderChooser.h"

#include <algorithm>
#include <cmath>

namespace view
{
namespace
{
constexpr int rowHeight = 24;
constexpr float listCorner = 6.0f;
constexpr juce::uint8 disabledRowAlpha = 0x99;
constexpr float dragHighlightSpeed = 5.0f;
constexpr float emptyComponentAlpha = 0.2f;

// Splits at semicolons outside quotes, then trims, takes off the quotes and drops what is empty:
// /a;"/b;c"; ; gives /a and /b;c. The trim comes first, since a space before a quote would keep
// unquoted from finding it.
juce::StringArray splitList (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ";", "\"");
    juce::StringArray result;
    for (auto token : tokens)
        if (token = token.trim().unquoted(); token.isNotEmpty())
            result.add (token);
    return result;
}
} // namespace

MultiFileList::MultiFileList (const juce::String& extensionList)
    : font (style::fonts::main (24.0f)), lastFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory))
{
    for (const auto& token : splitList (extensionList))
        extensions.push_back (token);

    box.setModel (this);
    box.setTitle ("Folder list");
    box.setMultipleSelectionEnabled (true);
    box.setRowHeight (rowHeight);
    box.getVerticalScrollBar().setSingleStepSize (20.0);
    box.getHorizontalScrollBar().setSingleStepSize (24.0);
    // Transparent, so that the rounded background and the empty text drawn by paint show through.
    box.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00ffffff));
    box.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::text::primary));
    box.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (style::colours::text::primary));
    addAndMakeVisible (box);

    addAndMakeVisible (addButton);
    addAndMakeVisible (removeButton);
    addChildComponent (findButton);
    addButton.addOnClick (handles, [this] (bool) { chooseFoldersToAdd(); });
    removeButton.addOnClick (handles, [this] (bool) { removeSelectedFiles(); });
    // Acts only when called with true; the two callbacks above ignore the argument.
    findButton.addOnClick (handles, [this] (bool pressed) {
        if (pressed)
            chooseRelocation();
    });

    dragHighlight.setValue (0.0f);
    updateButtons();
    setReadOnly (false);
}

MultiFileList::~MultiFileList()
{
    // The click callbacks hold this, so their handles are given up first; the box must not keep a
    // pointer to a model that is being destroyed either.
    handles.clear();
    box.setModel (nullptr);
}

int MultiFileList::pathWidth (const juce::File& file) const
{
    return (int) std::ceil (font.getStringWidthFloat (file.getFullPathName())) + 2 * textInset;
}

// Adds each folder that the list does not already cover, so a list without nested folders stays
// so. With /s/Drums/Kick listed, adding /s/Drums removes Kick and takes its parent; adding
// /s/Drums/Snare after that is skipped, as is /S/drums, because equal paths are compared without
// case. newFiles must not be the list itself, which changes during the loop.
void MultiFileList::addFiles (const std::vector<juce::File>& newFiles, bool notify)
{
    for (const auto& file : newFiles)
    {
        const auto path = file.getFullPathName();
        if (std::any_of (files.begin(), files.end(), [&path] (const auto& f) { return f.getFullPathName().equalsIgnoreCase (path); }))
            continue;
        files.erase (std::remove_if (files.begin(), files.end(), [&file] (const auto& f) { return f.isAChildOf (file); }),
                     files.end());
        if (std::any_of (files.begin(), files.end(), [&file] (const auto& f) { return file.isAChildOf (f); }))
            continue;

        // Only ever widens here; updateMinimumRowWidth measures afresh when rows go.
        if (const auto width = pathWidth (file); width > minimumRowWidth)
        {
            minimumRowWidth = width;
            box.setMinimumContentWidth (minimumRowWidth);
        }
        files.push_back (file);
    }

    box.updateContent();
    checkFoldersExist();
    // With notify, subscribers are called even when each new folder was skipped.
    if (notify)
        notifyChanged();
    updateEmptyComponent();
    repaint();
}

void MultiFileList::removeSelectedFiles()
{
    std::vector<int> rows;
    for (int i = 0; i < box.getNumSelectedRows(); ++i)
        rows.push_back (box.getSelectedRow (i));
    if (rows.empty())
        return;

    // Erasing from the highest row down keeps the lower indices valid: with rows 1 and 3 selected,
    // erasing 1 first would move the folder of row 3 to row 2.
    std::sort (rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (juce::isPositiveAndBelow (*it, (int) files.size()))
            files.erase (files.begin() + *it);

    updateMinimumRowWidth();
    box.updateContent();
    box.updateContent();
    // The selection is kept by index, so the folder that moved up into a removed row would
    // otherwise be selected, and a second delete would take it too.
    box.deselectAllRows();
    checkFoldersExist();
    notifyChanged();
    updateEmptyComponent();
    repaint();
}

// Tells no subscriber, unlike removeSelectedFiles.
void MultiFileList::clear()
{
    if (files.empty())
        return;
    files.clear();
    checkFoldersExist();
    box.deselectAllRows();
    box.updateContent();
    updateMinimumRowWidth();
    updateEmptyComponent();
    repaint();
}

// Adds to the list rather than replacing it, so a caller that wants just these folders calls clear
// first. Tokens that are not absolute paths are dropped.
void MultiFileList::setFilesFromString (const juce::String& text)
{
    std::vector<juce::File> parsed;
    for (const auto& token : splitList (text))
        if (juce::File::isAbsolutePath (token))
            parsed.emplace_back (token);
    addFiles (parsed, false);
}

juce::String MultiFileList::getFilesAsString() const
{
    // Paths holding the separator or spaces are quoted, as setFilesFromString expects.
    juce::StringArray paths;
    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        paths.add (path.containsAnyOf ("; ") ? path.quoted() : path);
    }
    return paths.joinIntoString (";");
}

void MultiFileList::addOnFilesChanged (data::CallbackHandles& subscriber,
                                       std::function<void (std::vector<juce::File>&)> callback, const void* owner)
{
    onFilesChanged.addToHandleList (subscriber, std::move (callback), owner);
}

void MultiFileList::addOnFoldersChosen (data::CallbackHandles& subscriber,
                                        std::function<void (std::vector<juce::File>&)> callback, const void* owner)
{
    onFoldersChosen.addToHandleList (subscriber, std::move (callback), owner);
}

// Ordinary folders are added and announced at once, the very large ones wait for an answer. From
// A, Big, B, the partition makes A, B and Big: A and B keep their order and go in, then the
// question for Big is shown. Subscribers to onFoldersChosen get all the ordinary folders chosen,
// also those addFiles skipped.
void MultiFileList::addChosenFiles (std::vector<juce::File> chosen)
{
    std::vector<juce::File> veryLarge;
    const auto large = std::stable_partition (chosen.begin(), chosen.end(), [] (const juce::File& folder)
                                              { return model::describeVeryLargeSampleFolder (folder).isEmpty(); });
    veryLarge.assign (large, chosen.end());
    chosen.erase (large, chosen.end());

    addFiles (chosen, true);
    if (! chosen.empty())
        onFoldersChosen.call (chosen, &ownerTag);

    askToAddVeryLargeFolders (std::move (veryLarge));
}

// Asks about one folder at a time: the first is taken off, and the answer's callback calls this
// method again with the rest until none is left.
void MultiFileList::askToAddVeryLargeFolders (std::vector<juce::File> folders)
{
    if (folders.empty())
        return;

    // Without a place to ask, such a folder is not added unasked.
    auto* dialog = ConfirmationDialogOwner::findDialog (this);
    if (dialog == nullptr)
        return;

    const auto folder = folders.front();
    folders.erase (folders.begin());
    ConfirmationDialog::Options options;
    options.title = "Add a very large folder?";
    options.message = model::askToAddVeryLargeSampleFolder (folder, model::describeVeryLargeSampleFolder (folder));
    options.buttons = { { "Add folder", nullptr, {} }, { "Cancel", nullptr, {} } };
    dialog->show (options, [safe = juce::Component::SafePointer<MultiFileList> (this), folder, rest = std::move (folders)] (int pressed) mutable
    {
        if (safe == nullptr)
            return;
        // Button 0 is "Add folder". Another answer refuses this folder only; the rest are still
        // asked about.
        if (pressed == 0)
        {
            std::vector<juce::File> added { folder };
            safe->addFiles (added, true);
            safe->onFoldersChosen.call (added, &safe->ownerTag);
        }
        safe->askToAddVeryLargeFolders (std::move (rest));
    });
}

// Shows a folder dialog and passes the result on. whenChosen may hold a plain this, because it is
// called only after the safe pointer shows the list still exists. An empty file, the result of a
// cancelled dialog, is ignored.
void MultiFileList::chooseFolder (const juce::String& title, std::function<void (const juce::File&)> whenChosen)
{
    const auto safe = juce::Component::SafePointer<MultiFileList> (this);
    const auto chosen = [safe, whenChosen = std::move (whenChosen)] (const juce::File& folder)
    {
        if (safe != nullptr && folder != juce::File())
            whenChosen (folder);
    };

    // Without a folder dialog of the system's own, the framework's stands in, mended.
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        folderChooser = std::make_unique<FolderChooser> (title, lastFolder);
        folderChooser->launch (chosen);
        return;
    }

    // Kept as a member because the launch returns at once and the chooser must outlive it.
    chooser = std::make_unique<juce::FileChooser> (title, lastFolder, juce::String());
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
}

void MultiFileList::notifyChanged()
{
    onFilesChanged.call (files, &ownerTag);
}

// Hides adding and removing and drops the selection. The find button has its own switch,
// setFindButtonVisible.
void MultiFileList::setReadOnly (bool shouldBeReadOnly)
{
    readOnly = shouldBeReadOnly;
    box.deselectAllRows();
    box.updateContent();
    box.setEnabled (! readOnly);
    addButton.setVisible (! readOnly);
    removeButton.setVisible (! readOnly);
}

void MultiFileList::setFindButtonVisible (bool shouldBeVisible)
{
    if (findButtonVisible == shouldBeVisible)
        return;
    findButtonVisible = shouldBeVisible;
    findButton.setVisible (shouldBeVisible);
}

void MultiFileList::setEmptyText (const juce::String& text)
{
    if (emptyText == text)
        return;
    emptyText = text;
    repaint();
}

// Takes ownership; null just removes the present one.
void MultiFileList::setEmptyComponent (std::unique_ptr<juce::Component> component)
{
    if (emptyComponent != nullptr)
        removeChildComponent (emptyComponent.get());
    emptyComponent = std::move (component);
    if (emptyComponent == nullptr)
        return;
    addChildComponent (*emptyComponent);
    // Placed before its visibility is decided, since a component with empty bounds stays hidden.
    resized();
    updateEmptyComponent();
    emptyComponent->setAlpha (emptyComponentAlpha);
}

// The handler gets the old and the new path and can refuse by returning false; without a handler
// nothing is relocated. The relocated callback may be empty.
void MultiFileList::setRelocateCallbacks (RelocateHandler handler, std::function<void()> relocated)
{
    relocateHandler = std::move (handler);
    onRelocated = std::move (relocated);
}

void MultiFileList::updateEmptyComponent()
{
    if (emptyComponent != nullptr)
        emptyComponent->setVisible (files.empty() && ! emptyComponent->getBounds().isEmpty());
}

// Measures from scratch: rows fill the box beside the scrollbar, or are as wide as the longest
// path. A box of 400 with a scrollbar of 8 gives 392; a path of 500 raises that to 500, and the
// box scrolls sideways.
void MultiFileList::updateMinimumRowWidth()
{
    minimumRowWidth = box.getWidth() - box.getVerticalScrollBar().getWidth();
    for (const auto& file : files)
        minimumRowWidth = juce::jmax (minimumRowWidth, pathWidth (file));
    box.setMinimumContentWidth (minimumRowWidth);
    box.updateContent();
}

void MultiFileList::updateButtons()
{
    removeButton.setEnabled (box.getNumSelectedRows() > 0);

    // With no row or several selected this is -1, which isMissing answers with false, so finding
    // is offered for exactly one missing folder.
    const auto row = box.getNumSelectedRows() == 1 ? box.getSelectedRow (0) : -1;
    const bool missing = isMissing (row);
    findButton.setEnabled (missing);
    Button::Colours colours;
    if (missing)
        colours.offFill = juce::Colour (style::colours::accent::alertDark);
    findButton.setColours (colours);
}

void MultiFileList::selectedRowsChanged (int)
{
    updateButtons();
}

// The key works without the remove button, so hiding that button is not enough and read-only is
// checked here.
void MultiFileList::deleteKeyPressed (int)
{
    if (! readOnly)
        removeSelectedFiles();
}

void MultiFileList::chooseFoldersToAdd()
{
    chooseFolder ("Please select the folder to add...", [this] (const juce::File& folder) { addChosenFiles ({ folder }); });
}

void MultiFileList::chooseRelocation()
{
    if (box.getNumSelectedRows() != 1)
        return;
    chooseFolder ("Please select the new location of the folder...", [this] (const juce::File& folder) { relocateSelected (folder); });
}

// Puts the new folder in the selected row's place once the handler agrees. The selection is
// checked again because it can change while the dialog is open. The change is announced through
// onFoldersChosen and onRelocated, not onFilesChanged.
void MultiFileList::relocateSelected (const juce::File& newFolder)
{
    if (box.getNumSelectedRows() != 1 || relocateHandler == nullptr)
        return;
    const auto row = box.getSelectedRow (0);
    if (! juce::isPositiveAndBelow (row, (int) files.size()))
        return;
    if (! relocateHandler (files[(size_t) row].getFullPathName(), newFolder.getFullPathName()))
        return;

    files[(size_t) row] = newFolder;
    checkFoldersExist();
    std::vector<juce::File> chosen { newFolder };
    onFoldersChosen.call (chosen, &ownerTag);
    box.updateContent();
    repaint();
    if (onRelocated != nullptr)
        onRelocated();
    lastFolder = newFolder;
}

// Takes the forms of each platform wherever it runs: a leading slash or backslash, or a colon as
// second character, as in C:/Kits.
bool MultiFileList::isAbsolutePath (const juce::String& path)
{
    return path.startsWith ("\\") || path.startsWith ("/") || (path.length() > 1 && path[1] == ':');
}

bool MultiFileList::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // The path test comes first because juce::File expects an absolute path.
    return std::any_of (paths.begin(), paths.end(),
                        [] (const auto& p) { return isAbsolutePath (p) && juce::File (p).isDirectory(); });
}

void MultiFileList::animateDragHighlight (float target)
{
    dragHighlight.animateToAtSpeed (target, dragHighlightSpeed, [this] (float&) { repaint(); });
}

void MultiFileList::fileDragEnter (const juce::StringArray&, int, int)
{
    animateDragHighlight (1.0f);
}

void MultiFileList::fileDragExit (const juce::StringArray&)
{
    animateDragHighlight (0.0f);
}

void MultiFileList::filesDropped (const juce::StringArray& paths, int, int)
{
    std::vector<juce::File> dropped;
    for (const auto& p : paths)
        if (isAbsolutePath (p))
            dropped.emplace_back (p);
    addChosenFiles (std::move (dropped));
    // A drop ends the drag without a fileDragExit, so the highlight must fade from here.
    animateDragHighlight (0.0f);
}

juce::String MultiFileList::getRowText (int row) const
{
    if (! juce::isPositiveAndBelow (row, (int) files.size()))
        return {};
    return files[(size_t) row].getFullPathName() + (isMissing (row) ? " (missing)" : "");
}

juce::Colour MultiFileList::getRowColour (int row, bool selected) const
{
    const auto* style = Style::getInstance();
    const bool exists = juce::isPositiveAndBelow (row, (int) files.size()) && ! isMissing (row);
    juce::Colour colour;
    if (exists)
        colour = selected ? juce::Colours::white : juce::Colour (style::colours::text::primary);
    else
    {
        const auto red = juce::Colour (style::colours::accent::alert);
        // An unselected missing row gets a darker red: with a highlightAmount of 0.25, a component
        // of 200 becomes 160.
        const auto darken = [style] (juce::uint8 c) { return (juce::uint8) ((float) c / (1.0f + style->highlightAmount)); };
        colour = selected ? red : juce::Colour (darken (red.getRed()), darken (red.getGreen()), darken (red.getBlue()));
    }
    return isEnabled() ? colour : colour.withAlpha (disabledRowAlpha);
}

void MultiFileList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) files.size()))
        return;
    g.setColour (getRowColour (row, selected));
    g.setFont (font);
    // No ellipsis: a long path is reached by scrolling sideways.
    g.drawText (getRowText (row), juce::Rectangle<float> ((float) textInset, 0.0f, (float) width, (float) height),
                juce::Justification::centredLeft, false);
}

// A path not looked up yet counts as present, so a new folder is not marked missing until the
// background check reports it.
bool MultiFileList::isMissing (int row) const
{
    if (! juce::isPositiveAndBelow (row, (int) files.size()))
        return false;
    const auto found = missingByPath.find (files[(size_t) row].getFullPathName());
    return found != missingByPath.end() && found->second;
}

void MultiFileList::checkFoldersExist()
{
    // A folder on a network volume or a drive gone to sleep can take seconds to answer: the
    // paint shows what the last look found, and the look runs away from the message thread.
    existenceCheck.start<std::map<juce::String, bool>> ([checked = files] (data::BackgroundJob::Control& control)
                                                        {
                                                            // Keyed by path, not by row, and filled from a copy
                                                            // of the list, so rows may come and go while the
                                                            // check runs.
                                                            std::map<juce::String, bool> missing;
                                                            for (const auto& file : checked)
                                                                if (! control.isCancelled())
                                                                    missing[file.getFullPathName()] = ! file.exists();
                                                            return missing;
                                                        },
                                                        [this] (std::map<juce::String, bool> missing)
                                                        {
                                                            missingByPath = std::move (missing);
                                                            // The selected row may just have turned out to be
                                                            // missing, or found again.
                                                            updateButtons();
                                                            box.repaint();
                                                        });
}

void MultiFileList::visibilityChanged()
{
    // Folders may have come or gone while the list was hidden.
    if (isVisible())
        checkFoldersExist();
}

void MultiFileList::enablementChanged()
{
    // The rows' alpha depends on the enabled state.
    box.repaint();
}

void MultiFileList::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (listArea.toFloat(), listCorner);
    if (emptyText.isNotEmpty() && files.empty())
    {
        g.setColour (juce::Colour (style::colours::outline::normal));
        g.setFont (font);
        g.drawFittedText (emptyText, listArea, juce::Justification::centred, 4, 1.0f);
    }
    if (highlighted)
    {
        g.setColour (juce::Colour (style::colours::accent::marker));
        g.drawRoundedRectangle (listArea.toFloat(), listCorner, 2.0f);
    }
}

void MultiFileList::paintOverChildren (juce::Graphics& g)
{
    if (dragHighlight.getValue() == 0.0f)
        return;
    g.setColour (juce::Colours::white.withAlpha (dragHighlight.getValue() * 0.2f));
    g.fillRoundedRectangle (listArea.toFloat(), listCorner);
}

void MultiFileList::resized()
{
    const auto* style = Style::getInstance();
    const auto h = style->controlHeight, gap = style->margin, w = style->buttonWidth;
    listArea = { 0, 0, getWidth(), juce::jmax (getHeight() - h - gap, 0) };
    box.setBounds (listArea.reduced (textInset));
    // Needs the box's new width, so it follows setBounds.
    updateMinimumRowWidth();

    if (emptyComponent != nullptr)
    {
        const auto lines = 1 + emptyText.retainCharacters ("\n").length();
        // Half of the free height is the top of the centred text, and the component goes just
        // above it. With a list 270 high and one line of 24, free is 246, t is 123 - 12 = 111, and
        // the component spans 89 to 119, 4 above the text. At a t of 29 or less there is no room
        // and it is hidden.
        const auto free = listArea.getHeight() - (int) ((float) lines * font.getHeight());
        const auto o = free / 2 < 5 ? free / 2 - 8 : free / 2 - 12;
        const auto t = juce::jmax (o, 0);
        if (t > 29)
        {
            emptyComponent->setBounds (listArea.getX() + listArea.getWidth() / 2 - 15, listArea.getY() + t - 22, 30, 30);
            updateEmptyComponent();
        }
        else
        {
            emptyComponent->setVisible (false);
        }
    }

    addButton.setBounds (0, getHeight() - h, w, h);
    removeButton.setBounds (addButton.getRight() + gap, getHeight() - h, w, h);
    findButton.setBounds (removeButton.getRight() + gap, getHeight() - h, w, h);
}
} // namespace view
