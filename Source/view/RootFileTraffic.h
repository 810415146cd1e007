#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace model
{
class Application;
class DrumKit;
class Map;
class Settings;
} // namespace model

namespace view
{
class MainContentComponent;

/** The root view's traffic of files with other programs: files dropped onto it open as a
    drum kit, loop, sequence or map; drags out of it carry sample files and MIDI files.
    Message thread only. */
class RootFileTraffic
{
public:
    /** The root is the sender of every change a dropped file makes, and the place whose
        confirmation dialog shows the errors of a drag out. */
    RootFileTraffic (MainContentComponent& root, model::Application& application, model::Settings& settings);

    /** Whether the first of the files exists and is of a kind that opens here. */
    static bool isLoadable (const juce::StringArray& files);

    /** Opens the first of the files; a drum kit file loads into the kit, and does nothing
        while there is none. */
    void loadDroppedFiles (const juce::StringArray& files, model::DrumKit* drumKit);

    /** Fills the files a drag out of the root view hands to another program; false when it
        hands none. Drags from the map panel, or describing map samples, name the map's
        samples, which need the map. */
    bool collectDraggedOutFiles (const juce::DragAndDropTarget::SourceDetails& details, juce::StringArray& files,
                                 bool& canMoveFiles, const model::Map* map, const juce::Component* mapPanel);

private:
    void loadDroppedFile (const juce::File& file, model::DrumKit* drumKit);
    static void addDraggedMapSample (const model::Map& map, const juce::var& description, juce::StringArray& files);
    bool addDraggedSampleResources (const juce::var& resources, juce::StringArray& files);

    MainContentComponent& root;
    model::Application& application;
    model::Settings& settings;

    JUCE_DECLARE_NON_COPYABLE (RootFileTraffic)
};
} // namespace view
