#pragma once

#include <juce_core/juce_core.h>

namespace platform::Trash
{
/** Moves a file or folder to the user's trash (the freedesktop.org trash folder,
    created when missing). Returns an empty text on success, else the reason. */
juce::String moveToTrash (const juce::File& fileOrFolder);

/** The trash folder in use: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash. */
juce::File getTrashFolder();

/** While alive, the trash lives in the given folder (for tests). */
class ScopedOverride
{
public:
    explicit ScopedOverride (const juce::File& trashFolder);
    ~ScopedOverride();

    ScopedOverride (const ScopedOverride&) = delete;
    ScopedOverride& operator= (const ScopedOverride&) = delete;

private:
    juce::File previous;
};
} // namespace platform::Trash
