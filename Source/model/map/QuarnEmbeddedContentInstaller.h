#pragma once

#include "model/content/EmbeddedContentInstaller.h"

namespace model
{
class Application;
class Settings;

/** Installs the built-in map into the content folder the user confirmed and opens it,
    remembering it as the map to open at start. Message thread only. */
class QuarnEmbeddedContentInstaller : public EmbeddedContentInstallerBase
{
public:
    /** Neither is owned; both must outlive the installer. */
    QuarnEmbeddedContentInstaller (Application* application, Settings* settings);

    juce::String install (const juce::File& contentFolder) override;
    void openInstalledMap() override;

    /** The installed map of the latest install; the empty file before any. */
    juce::File getInstalledMapFile() const;

private:
    juce::File contentFolder;
    Application* application;
    Settings* settings;
};
} // namespace model
