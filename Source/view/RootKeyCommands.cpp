/*
 * Turns key presses on the root view into screenshots, transport changes and undo steps.
 * keyPressed tries the picture keys first, then, in the standalone program only, the space bar and
 * the undo keys. The methods keep no state between presses; the play state and undo history are
 * read afresh each time.
 */
#include "RootKeyCommands.h"

#include "data/BackgroundJob.h"
#include "model/Application.h"
#include "model/ClipPlayer.h"
#include "view/MainContentComponent.h"

namespace view
{
namespace
{
// Shift must match exactly, which keeps Ctrl+Shift+Z from counting as Ctrl+Z. Both sides are
// lowered because the key code of a letter may arrive as a capital.
bool isCtrlKey (const juce::KeyPress& key, juce::juce_wchar character, bool shift)
{
    const auto mods = key.getModifiers();
    return mods.isCtrlDown() && mods.isShiftDown() == shift && ! mods.isAltDown()
           && juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()))
                  == juce::CharacterFunctions::toLowerCase (character);
}
} // namespace

RootKeyCommands::RootKeyCommands (MainContentComponent& rootView, model::Application& applicationToUse)
    : root (rootView), application (applicationToUse)
{
    data::assertMessageThread();
}

bool RootKeyCommands::keyPressed (const juce::KeyPress& key, model::ClipPlayer* clipPlayer)
{
    takeScreenshots (key);

    // Inside a host, space and the undo keys are left unused, so the host can act on them.
    if (! application.isStandalone())
        return false;

    // Without a player, space falls through to undoOrRedo, which does not use it.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && clipPlayer != nullptr)
        return togglePlayback (key, *clipPlayer);

    return undoOrRedo (key);
}

void RootKeyCommands::takeScreenshots (const juce::KeyPress& key)
{
    if (isCtrlKey (key, '1', false))
        root.saveScreenshot (1.0f);
    if (isCtrlKey (key, '2', false))
        root.saveScreenshot (2.0f);
    if (isCtrlKey (key, '3', false))
        root.saveScreenshot (4.0f);
    if (isCtrlKey (key, '5', false))
        root.exportHelpScreenshots();
}

bool RootKeyCommands::togglePlayback (const juce::KeyPress& key, model::ClipPlayer& clipPlayer)
{
    const void* const sender = &root;
    const auto state = static_cast<int> (clipPlayer.playState.getValue());
    if (state == model::ClipPlayer::playing)
    {
        clipPlayer.playState.setValue (model::ClipPlayer::stopped, sender);
    }
    else
    {
        // The playhead moves before the state changes, so playback starts from beat 0 and not from
        // the old position.
        if (! key.getModifiers().isShiftDown())
            clipPlayer.playheadBeats.setValue (0.0, sender);
        clipPlayer.playState.setValue (model::ClipPlayer::playing, sender);
    }
    return true;
}

bool RootKeyCommands::undoOrRedo (const juce::KeyPress& key)
{
    auto& undoManager = application.getInstanceUndoManager();
    if (isCtrlKey (key, 'z', false))
    {
        // The key counts as used even when there is nothing to undo; redo below does the same.
        if (undoManager.canUndo())
            undoManager.undo();
        return true;
    }

    if (isCtrlKey (key, 'y', false) || isCtrlKey (key, 'z', true))
    {
        if (undoManager.canRedo())
            undoManager.redo();
        return true;
    }

    return false;
}
} // namespace view
