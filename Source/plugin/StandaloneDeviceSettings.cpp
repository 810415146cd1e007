#include "StandaloneDeviceSettings.h"

#include "platform/StandaloneDevices.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JucePlugin_Build_Standalone
 #include <juce_audio_utils/juce_audio_utils.h>
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

namespace plugin
{
namespace
{
bool openStandaloneDeviceSettings()
{
#if JucePlugin_Build_Standalone
    // The stand-alone program's window is JUCE's own; its holder owns the device manager.
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
    {
        holder->showAudioSettingsDialog();
        return true;
    }
#endif
    return false;
}
} // namespace

void installStandaloneDeviceSettings()
{
    platform::setStandaloneDeviceSettingsOpener (openStandaloneDeviceSettings);
}
} // namespace plugin
