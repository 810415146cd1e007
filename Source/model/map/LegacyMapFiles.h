#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace model
{
class LibraryElement;

/** Maps of the first generation: per map a settings file "<32-character id>_lib.txt" and a
    data file "<id>.qrz" (or plain "<id>.txt"), side by side in one folder. Nothing writes
    them any more; they are only found and read for conversion. Any thread. */
namespace legacy_maps
{
/** The settings files directly inside folder, in listing order; none when it is missing. */
juce::Array<juce::File> findSettingsFiles (const juce::File& folder);

/** The data file beside a settings file: its name up to "_lib", with ".qrz". */
juce::File getDataFile (const juce::File& settingsFile);

/** Reads a settings file into a new element that tracks later changes; a half-analysed map
    comes back paused. Nothing is handed over on failure. Empty on success. */
juce::String readSettings (const juce::File& settingsFile, std::unique_ptr<LibraryElement>& element);
} // namespace legacy_maps
} // namespace model
