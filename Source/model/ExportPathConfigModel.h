#pragma once

#include "ModelIds.h"
#include "data/DataGroup.h"

#include <memory>

namespace model
{
/** The two file-name templates of exports, a mixdown one and a stems one, kept in
    "ExportPathConfig.dat" in the program's data folder. Message thread only. */
class ExportPathConfigModel : public data::DataGroup
{
public:
    static constexpr int schemaVersionStamp = 2023011700;
    static constexpr const char* fileName = "ExportPathConfig.dat";
    static constexpr const char* defaultMixdownTemplate = "[name]_[bpm]";
    static constexpr const char* defaultStemsTemplate = "[name]_[channel#]_[category]_[bpm]";

    ExportPathConfigModel();
    ~ExportPathConfigModel() override;

    /** Replaces the template's tags with the given values and appends the extension (a
        missing leading dot is added). An empty category or a negative channel leaves its
        tag in place. Every value is made a legal file-name component first, because
        categories and names come from loaded content. */
    static juce::String expandTemplate (const juce::String& pathTemplate, const juce::String& extension,
                                        const juce::String& name, const juce::String& tempoText,
                                        const juce::String& category, int channel);

    /** Fails with the characters of the text that may not appear in a file name, in order,
        repeats kept. */
    static juce::Result checkCharacters (const juce::String& text);

    /** The first rule a pair of templates breaks, or an empty text when both may be saved. */
    static juce::String validatePaths (const juce::String& mixdownText, const juce::String& stemsText);

    static juce::File getConfigFile();

    /** The export settings' path configuration: the child it already has, else one loaded
        from the file, else the defaults (a load failure is not shown; the next save
        overwrites the file). The export settings own it. */
    static ExportPathConfigModel& findOrLoad (data::DataGroup& exportSettings, const juce::File& file);

    /** Each returns an empty text on success, else the reason; result holds the loaded
        group only after a success. */
    static juce::String loadFromFile (const juce::File& file, std::unique_ptr<ExportPathConfigModel>& result);
    static juce::String loadFromStream (juce::InputStream& stream, std::unique_ptr<ExportPathConfigModel>& result);

    /** Writes the templates to a temporary file beside the target and moves it into place,
        so a failure leaves an existing file as it was. Empty text on success. */
    juce::String saveToFile (const juce::File& file);
    juce::Result writeToStream (juce::OutputStream& stream);

    data::DataValue mixdownPath;
    data::DataValue stemsPath;
};
} // namespace model
