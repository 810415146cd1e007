#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
class ClipPlayer;
} // namespace model

namespace view
{
class MainContentComponent;

/** The root view's own keys. Ctrl+1, 2 and 3 save a picture of the root view at scale 1, 2
    and 4, Ctrl+5 the picture of the help section under the mouse; in the standalone program
    space starts and stops the sequence (from its start unless Shift is held), Ctrl+Z undoes
    and Ctrl+Y or Ctrl+Shift+Z redoes. Message thread only. */
class RootKeyCommands
{
public:
    /** The root takes the pictures and is the sender of the transport's changes. */
    RootKeyCommands (MainContentComponent& root, model::Application& application);

    /** Whether the key was used up; the picture keys leave it for the views below. */
    bool keyPressed (const juce::KeyPress& key, model::ClipPlayer* clipPlayer);

private:
    void takeScreenshots (const juce::KeyPress& key);
    bool togglePlayback (const juce::KeyPress& key, model::ClipPlayer& clipPlayer);
    bool undoOrRedo (const juce::KeyPress& key);

    MainContentComponent& root;
    model::Application& application;

    JUCE_DECLARE_NON_COPYABLE (RootKeyCommands)
};
} // namespace view
