#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/content/BrowserSettings.h"
#include "model/Settings.h"

namespace quarn_fuzz
{
// The same bytes as "settings.dat" and as "browser_settings.dat", each read into its group.
int settings (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    environment.writeScratchFile (model::Settings::fileName, data, size);
    environment.writeScratchFile (model::BrowserSettings::fileName, data, size);

    juce::String error;
    model::Settings settingsGroup;
    settingsGroup.loadFromFile (error, environment.getScratchFolder());
    model::BrowserSettings browserSettings;
    browserSettings.loadFromFile (error, environment.getScratchFolder());
    return 0;
}
} // namespace quarn_fuzz
