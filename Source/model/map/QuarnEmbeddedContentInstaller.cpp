/*
 * Places the embedded map under a content folder and later opens it from there. install has to run
 * first, because the map's path is built from the folder it remembers; without that, opening does
 * nothing.
 */
#include "QuarnEmbeddedContentInstaller.h"

#include "model/Application.h"
#include "model/content/ContentObject.h"
#include "model/map/Library.h"
#include "model/ResourcePath.h"
#include "model/Settings.h"

namespace model
{
namespace
{
/** Paths are stored with forward slashes; where a backslash is no separator it stays part of a name. */
juce::String getStoredPathText (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return juce::File::getSeparatorChar() == '\\' ? path.replaceCharacter ('\\', '/') : path;
}
} // namespace

QuarnEmbeddedContentInstaller::QuarnEmbeddedContentInstaller (Application* applicationToUse, Settings* settingsToUse)
    : application (applicationToUse), settings (settingsToUse)
{
}

juce::String QuarnEmbeddedContentInstaller::install (const juce::File& folder)
{
    // Remembered before installing, whatever the result, so getInstalledMapFile may name a file
    // that does not exist.
    contentFolder = folder;
    return installEmbeddedMap (contentFolder);
}

juce::File QuarnEmbeddedContentInstaller::getInstalledMapFile() const
{
    if (contentFolder.getFullPathName().isEmpty())
        return {};

    return contentFolder.getChildFile (getMapsFolderName()).getChildFile (embeddedMapFileName);
}

void QuarnEmbeddedContentInstaller::openInstalledMap()
{
    const auto file = getInstalledMapFile();

    // Returning here leaves the startup setting as it was, so it is not pointed at a missing map.
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    settings->mapStartup.setValue (getStoredPathText (file), nullptr);
    settings->saveToDisk();
    // The outcome is deliberately unused: the browser panel is hidden either way.
    [[maybe_unused]] const auto opened = Library::openMapFile (ResourcePath (file.getFullPathName()), application, settings);
    application->showBrowserPanel.setValue (false, nullptr);
}
} // namespace model
