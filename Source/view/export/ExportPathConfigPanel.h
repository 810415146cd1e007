/*
 * Declares the panel and its tag rows. The panel works between two outside objects held by
 * reference, the template model and the flag that shows it, and both must outlive it. It does not
 * remove itself from the screen: it clears the flag and leaves the rest to whoever watches that
 * flag. The accessors hand out the live child controls, so a change made through them acts on the
 * panel directly.
 */
#pragma once

#include "data/CallbackList.h"
#include "data/LifetimeGuard.h"
#include "view/toolkit/Button.h"
#include "view/toolkit/HoverDetector.h"
#include "view/toolkit/Icon.h"
#include "view/toolkit/IconButton.h"
#include "view/toolkit/PanelHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace data
{
class DataValue;
}

namespace model
{
class ExportPathConfigModel;
}

namespace view
{
/** Edits the mixdown and stems file-name templates: tags go into the selected editor, each
    shows an example, the rules are checked as one types, and Save writes the file. Unsaved
    edits are asked about before closing. */
class ExportPathConfigPanel : public juce::Component, public juce::FocusChangeListener
{
public:
    // The values are alternatives, not bits to be combined; bothTemplates is zero and means no
    // restriction.
    enum TagScope { bothTemplates = 0, mixdownOnly = 1, stemsOnly = 2 };

    /** One tag: a button that inserts it and what it stands for. */
    class PathPresetRow : public juce::Component
    {
    public:
        PathPresetRow (const juce::String& tag, const juce::String& description, TagScope scope, std::function<void()> onAdd);
        ~PathPresetRow() override;

        TagScope getScope() const noexcept { return scope; }
        const juce::String& getTag() const noexcept { return tag; }
        Button& getTagButton() noexcept { return tagButton; }

        void enablementChanged() override;
        void resized() override;

    private:
        // May be empty, in which case a press does nothing.
        std::function<void()> onAdd;
        juce::String tag;
        juce::String description;
        TagScope scope;
        juce::Label plusLabel;
        Button tagButton;
        juce::Label descriptionLabel;
        data::CallbackHandles handles;
    };

    ExportPathConfigPanel (model::ExportPathConfigModel& model, data::DataValue& showFlag);
    ~ExportPathConfigPanel() override;

    void validatePaths();
    void updateChangedState();
    void updateExample (juce::TextEditor& editor, juce::Label& example);
    void insertTag (const juce::String& tag, TagScope scope);
    // Returns an empty string on success, otherwise the error message. It does not check validity
    // itself; save does that before calling it.
    juce::String applyAndSave();
    // The polite way out, which asks about unsaved edits; close skips the question.
    void requestClose();
    void close();
    void save();

    juce::TextEditor& getMixdownEditor() noexcept { return mixdownEditor; }
    juce::TextEditor& getStemsEditor() noexcept { return stemsEditor; }
    juce::Label& getMixdownExample() noexcept { return mixdownExample; }
    juce::Label& getStemsExample() noexcept { return stemsExample; }
    juce::Label& getErrorLabel() noexcept { return errorLabel; }
    Icon& getWarningIcon() noexcept { return warningIcon; }
    Button& getSaveButton() noexcept { return saveButton; }
    Button& getExitButton() noexcept { return exitButton; }
    IconButton& getMixdownReset() noexcept { return mixdownReset; }
    IconButton& getStemsReset() noexcept { return stemsReset; }
    // The index is not checked, so it must be from 0 up to one less than the number of rows.
    PathPresetRow& getTagRow (int index) noexcept { return *tagRows[(size_t) index]; }
    // Null while no editor is selected, as is the case right after construction.
    juce::TextEditor* getSelectedEditor() const noexcept { return selectedEditor; }
    bool isChanged() const noexcept { return changed; }
    bool isValid() const noexcept { return valid; }

    /** Where the save writes; the program's data folder unless a test points elsewhere. */
    void setConfigFile (const juce::File& file) { configFile = file; }

    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override {}
    void resized() override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** The range of the bracketed tag around the caret, or an empty range. */
    static juce::Range<int> findTagAround (const juce::String& text, int caret);

private:
    void configureEditor (juce::TextEditor& editor);
    void configureReset (IconButton& reset, data::DataValue& value);
    void onEditorChanged (juce::TextEditor& editor);

    model::ExportPathConfigModel& model;
    data::DataValue& showFlag;
    PanelHeader header;
    // Side of the square reset button in pixels. With resetInset taken off both sides, 14 - 2 * 3
    // leaves 8 for the drawing.
    int resetSize = 14;
    int resetInset = 3;
    juce::Label mixdownCaption;
    juce::TextEditor mixdownEditor;
    IconButton mixdownReset;
    // Refers to the editor, so it has to be declared after it.
    HoverDetector mixdownHover { mixdownEditor };
    juce::Label mixdownExample;
    juce::Label stemsCaption;
    juce::TextEditor stemsEditor;
    IconButton stemsReset;
    HoverDetector stemsHover { stemsEditor };
    juce::Label stemsExample;
    juce::Label tagsCaption;
    std::vector<std::unique_ptr<PathPresetRow>> tagRows;
    Icon warningIcon;
    juce::Label errorLabel;
    Button saveButton;
    Button exitButton;
    juce::File configFile;
    // Its weak pointer tells the queued messages of close and visibilityChanged whether the panel
    // still exists.
    data::LifetimeGuardRAII lifetimeGuard;
    data::CallbackHandles handles;
    // Points to one of the two editors above or is null, and owns nothing. It changes with the
    // focus, in globalFocusChanged.
    juce::TextEditor* selectedEditor = nullptr;
    // True when either editor's text differs from the model, as of the last updateChangedState.
    bool changed = false;
    // Starts false, so Save stays off until validatePaths has accepted both templates.
    bool valid = false;
    // Only its address is used, as a tag that differs from the panel's own; the value means
    // nothing.
    const char resetTag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportPathConfigPanel)
};
} // namespace view
