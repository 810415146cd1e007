#include "FolderChooser.h"

namespace view
{
namespace
{
constexpr int browserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

juce::TextEditor* findNameField (juce::FileBrowserComponent& browser)
{
    // The browser's only text field of its own; its folder box is a combo box.
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && ! field->isReadOnly())
            return field;
    return nullptr;
}
} // namespace

class FolderChooser::DialogBox final : public juce::FileChooserDialogBox
{
public:
    DialogBox (const juce::String& title, juce::FileBrowserComponent& browser, juce::Component* field)
        : juce::FileChooserDialogBox (title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId)),
          nameField (field)
    {
    }

    /** The window takes the keys itself when the system gives it them: they go on to the name
        field, or typing went nowhere and Return was Open, which chose the folder shown. */
    void focusGained (FocusChangeType) override
    {
        if (nameField != nullptr && nameField->isShowing())
            nameField->grabKeyboardFocus();
    }

private:
    juce::Component::SafePointer<juce::Component> nameField;
};

FolderChooser::FolderChooser (const juce::String& title, const juce::File& start)
    : browser (browserFlags, start, &filter, nullptr),
      nameField (findNameField (browser)),
      dialogBox (std::make_unique<DialogBox> (title, browser, nameField))
{
    if (nameField == nullptr)
        return;

    // Leaving the field put the name of a folder picked in the list back over what was typed.
    nameField->onFocusLost = nullptr;
    auto goInto = std::move (nameField->onReturnKey);
    nameField->onReturnKey = [this, goInto = std::move (goInto)]
    {
        if (nameField->getText().trim().isNotEmpty() && getTypedOrShownFolder().isDirectory())
            dialogBox->exitModalState (1);
        else if (goInto != nullptr)
            goInto();
    };
}

FolderChooser::~FolderChooser()
{
    callback = nullptr;
    dialogBox->exitModalState (0);
}

juce::FileChooserDialogBox& FolderChooser::getDialogBox() noexcept
{
    return *dialogBox;
}

juce::File FolderChooser::getTypedOrShownFolder() const
{
    const auto typed = nameField != nullptr ? nameField->getText().trim() : juce::String();
    return typed.isEmpty() ? browser.getRoot() : browser.getRoot().getChildFile (typed);
}

void FolderChooser::launch (Callback whenChosen)
{
    callback = std::move (whenChosen);
    finished = false;
    dialogBox->centreWithDefaultSize (nullptr);
    // The framework calls back after the modal state ends, when this chooser may be gone.
    dialogBox->enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                   [this, box = juce::Component::SafePointer<juce::Component> (dialogBox.get())] (int result)
                                   {
                                       if (box != nullptr)
                                           finish (result);
                                   }),
                               false);
    if (nameField != nullptr)
        nameField->grabKeyboardFocus();
}

void FolderChooser::finish (int result)
{
    // The box is kept for the chooser's life: closed, it goes out of sight.
    dialogBox->setVisible (false);
    if (std::exchange (finished, true) || callback == nullptr)
        return;

    // Taken before the call, which may destroy this chooser.
    const auto chosen = result != 0 ? getTypedOrShownFolder() : juce::File();
    auto whenChosen = std::move (callback);
    whenChosen (chosen);
}
} // namespace view
