#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace view
{
/** Asks for one folder in a window of its own: the framework's file browser in its dialog box,
    for systems without a folder dialog of their own. Its file-name field has the keys when it
    opens, so that what the user types lands there; a path typed there is the folder chosen,
    by Return as by Open (the framework's browser only went into it on Return, and its Open, a
    Return when the field lacked the keys, chose the folder it showed). With nothing typed, Open
    chooses the folder it shows. Message thread only. */
class FolderChooser final
{
public:
    /** The chosen folder, or none when the user cancelled. */
    using Callback = std::function<void (const juce::File&)>;

    FolderChooser (const juce::String& title, const juce::File& start);
    ~FolderChooser();

    /** Shows the window, modal; the callback comes once it closes. */
    void launch (Callback whenChosen);

    juce::FileBrowserComponent& getBrowser() noexcept { return browser; }
    juce::FileChooserDialogBox& getDialogBox() noexcept;
    /** The file-name field, if the framework's browser has it. */
    juce::TextEditor* getNameField() const noexcept { return nameField; }

    /** The folder Open chooses now: the typed path (taken from the folder shown when it is not
        absolute), or the folder shown when nothing is typed. */
    juce::File getTypedOrShownFolder() const;

private:
    class DialogBox;

    void finish (int result);

    juce::WildcardFileFilter filter { {}, "*", {} };
    juce::FileBrowserComponent browser;
    juce::TextEditor* nameField = nullptr;
    std::unique_ptr<DialogBox> dialogBox;
    Callback callback;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderChooser)
};
} // namespace view
