#pragma once

namespace view
{
/** What the settings page needs of the stand-alone application's main window: its audio
    and MIDI device dialog. The plug-in builds contain no such window. */
class TESStandaloneFilterWindow
{
public:
    virtual ~TESStandaloneFilterWindow() = default;

    /** Shows the device dialog of the window's plug-in holder; false without a holder. */
    virtual bool showAudioSettingsDialog() = 0;
};
} // namespace view
