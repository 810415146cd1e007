/*
 * Turns one sample at a time, from a file, a pack entry or a buffer in memory, into a filled
 * record. A setter stores the source in plain members and raises hasSource, the atomic flag
 * through which owner and pool thread hand the job back and forth. runJob then runs analyse,
 * reports the outcome and lowers the flag, while analyse also works alone without the loop. Inside
 * analyse the source is checked, decoded, filtered and classified, and a problem travels up as
 * text. Only the flag is atomic, so a new source may be set only while the job is idle.
 */
#include "model/analysis/SampleAnalysisJob.h"

#include "analysis/AnalysisCategories.h"
#include "model/analysis/CategoryNames.h"
#include "model/analysis/LibraryAnalyzer.h"
#include "analysis/SampleType.h"
#include "data/InputGuard.h"
#include "model/content/PackFile.h"

namespace analysis
{
SampleAnalysisJob::SampleAnalysisJob (Options o)
    : juce::ThreadPoolJob ("Analysis job"), options (o)
{
    addListener (&wakeOnExit);
}

SampleAnalysisJob::SampleAnalysisJob (bool onlyDrums, bool checkOneShot, bool acceptQuietAudio, bool useFileNameHints, bool allowAll)
    : SampleAnalysisJob (Options { onlyDrums, checkOneShot, acceptQuietAudio, useFileNameHints, allowAll })
{
}

SampleAnalysisJob::~SampleAnalysisJob()
{
    // The listener is a member and is destroyed before the base class that holds it in its list,
    // so it has to leave that list here.
    removeListener (&wakeOnExit);
}

void SampleAnalysisJob::startSource (SourceKind newKind, LibrarySample* newTarget)
{
    kind = newKind;
    target = newTarget;
    hasSource.store (true); // last: the pool thread reads the source once it sees this
    // Signalled after the flag is raised, so that a woken loop finds the source instead of going
    // back to sleep.
    sourceSet.signal();
}

void SampleAnalysisJob::setSource (const juce::String& path, LibrarySample* newTarget)
{
    filePath = path;
    startSource (fileSource, newTarget);
}

void SampleAnalysisJob::setSourceResource (const model::ResourcePath& newResource, LibrarySample* newTarget)
{
    resource = newResource;
    startSource (packSource, newTarget);
}

void SampleAnalysisJob::setAudioBuffer (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> newBuffer, LibrarySample* newTarget)
{
    buffer = std::move (newBuffer);
    startSource (bufferSource, newTarget);
}

// Reduces the wildcards to bare lower-case extensions: "*.wav; *.AIF;x" gives "wav" and "aif",
// since a token without a leading "*." is dropped.
void SampleAnalysisJob::setChosenFormats (const juce::String& wildcardPattern)
{
    juce::StringArray extensions;
    for (auto wildcard : juce::StringArray::fromTokens (wildcardPattern, ";", ""))
        if (wildcard = wildcard.trim(); wildcard.startsWith ("*."))
            extensions.addIfNotAlreadyThere (wildcard.substring (2).toLowerCase());
    features.setChosenExtensions (extensions);
}

juce::ThreadPoolJob::JobStatus SampleAnalysisJob::runJob()
{
    while (! shouldExit())
    {
        // The feed's return value is not needed: a feed that has a sample calls a setter, which
        // raises hasSource, and the next test reads that flag.
        if (! hasSource.load() && sourceFeed)
            sourceFeed (*this);

        if (hasSource.load())
        {
            // An exception must not end the job: its owner waits for it to become idle again.
            auto* record = target;
            // Throws away any note left from before, so that the one taken after the analysis
            // belongs to this source.
            features.takeFormatNote();
            const auto problem = LibraryAnalyzer::callCatchingFailures ([this] { return analyse(); });

            // A file left out says why on its own; one on the map says how it was read.
            if (const auto note = features.takeFormatNote();
                record != nullptr && formatNoteReport && note.isNotEmpty() && record->analysis_state == LibrarySample::analysed)
                formatNoteReport (*record, note);

            // The record's state decides here, not the text: a sound dropped by onlyDrums comes
            // back with an empty problem but is not marked analysed, and is then reported with
            // notADrumMessage.
            if (record != nullptr && record->analysis_state != LibrarySample::analysed)
            {
                // A caught exception cut analyse short before it could set a state, so the failure
                // is marked here.
                if (problem.startsWith (LibraryAnalyzer::failureMessage))
                    record->analysis_state = LibrarySample::analysisFailed;

                if (failureReport)
                    failureReport (*record, problem.isNotEmpty() ? problem : juce::String (notADrumMessage));
            }

            // Lowered before the callback, which may set the next source at once; lowering it
            // afterwards would wipe out that new source.
            hasSource.store (false);

            if (idleCallback)
                idleCallback();
        }
        else
        {
            // Sleeps at most 50 ms, after which an idle job asks its feed again; a setter or an
            // exit request ends the sleep early.
            sourceSet.wait (50);
        }
    }

    return jobHasFinished;
}

// Tests only what can be told without decoding. For a pack entry that is the form of the resource;
// whether the pack and the entry exist shows in preparePackEntry.
juce::String SampleAnalysisJob::checkSource() const
{
    switch (kind)
    {
        case noSource:
            return "No source sample set.";
        case fileSource:
            return filePath.isNotEmpty() && juce::File::isAbsolutePath (filePath) && juce::File (filePath).existsAsFile()
                       ? juce::String() : juce::String ("File does not exist.");
        case packSource:
            return resource.isValid() && resource.getKind() == model::ResourcePath::packEntry
                       ? juce::String() : juce::String ("Invalid resource.");
        case bufferSource:
            return buffer != nullptr && buffer->getAudio().getNumSamples() > 0
                       ? juce::String() : juce::String ("No audio to Analyze.");
    }

    return "Unknown sample source.";
}

juce::String SampleAnalysisJob::analyse()
{
    if (const auto problem = checkSource(); problem.isNotEmpty())
        return problem;

    if (target == nullptr)
        return "No source sample set.";

    // Filled only for a pack entry. It is declared here because it must outlive prepareAudio:
    // checkOneShotType reads the same bytes again without reopening the pack.
    juce::MemoryBlock entryBytes;
    const auto prepared = prepareAudio (entryBytes);

    // The match is on the exact message text, so rewording it in the feature code would turn
    // accepted silence into a failure.
    if (prepared == "Buffer is too quiet" && (options.acceptQuietAudio || options.allowAll))
        return writeSilentResult();

    if (prepared.isNotEmpty())
    {
        target->analysis_state = LibrarySample::analysisFailed;
        return prepared;
    }

    if (options.checkOneShot && ! options.allowAll)
        if (const auto problem = checkOneShotType (entryBytes); problem.isNotEmpty())
            return problem;

    const auto rows = features.computeSpectrogramDb();
    auto prediction = classifier.classifyCategory (rows);

    if (options.useFileNameHints)
        mixFileNameHint (prediction);

    // The last category stands for "not a drum". The record is left without the analysed state,
    // which is how runJob recognises a sound that was filtered out.
    if (options.onlyDrums && prediction.category == numCategories - 1)
        return {};

    // The feature vector starts with one value per category, followed by the band features.
    // Distances are taken entry by entry, so this order and length must be the same for all
    // records that are to be compared.
    target->category = getCategoryName (prediction.category).toLowerCase().toStdString();
    target->dna.assign (prediction.values.begin(), prediction.values.end());
    const auto bandFeatures = SampleFeatures::computeBandFeatures (rows);
    target->dna.insert (target->dna.end(), bandFeatures.begin(), bandFeatures.end());
    target->analysis_state = LibrarySample::analysed;
    return {};
}

juce::String SampleAnalysisJob::prepareAudio (juce::MemoryBlock& entryBytes)
{
    switch (kind)
    {
        case fileSource:
            return features.prepareAnalysisAudio (juce::File (filePath), silenceThresholdDb);
        case packSource:
            return preparePackEntry (entryBytes);
        case bufferSource:
            return features.prepareAnalysisAudio (buffer->getAudio(), buffer->getSampleRate(), silenceThresholdDb);
        case noSource:
            break;
    }

    return "Unknown sample source.";
}

// Field 1 of the resource is the path of the pack file and field 2 the entry inside it. The
// numbers in brackets tell apart an unreadable entry, one in no known format and one without
// samples.
juce::String SampleAnalysisJob::preparePackEntry (juce::MemoryBlock& entryBytes)
{
    const auto packPath = resource.getField (1);

    if (! juce::File::isAbsolutePath (packPath))
        return "Bad file path";

    const juce::File packFile (packPath);

    if (! packFile.existsAsFile())
        return "Could not find sample resource file. ";

    std::unique_ptr<model::PackFile> pack;

    if (const auto opened = model::PackFile::open (packFile, pack); opened.failed())
        return opened.getErrorMessage();

    if (pack->getData (resource.getField (2), entryBytes, true).failed())
        return "Sample resource was corrupt or missing. [1]";

    // The stream reads entryBytes in place (false means no copy), so the block must stay unchanged
    // for as long as the reader lives.
    std::unique_ptr<juce::AudioFormatReader> reader (features.getFormatManager().createReaderFor (
        std::make_unique<juce::MemoryInputStream> (entryBytes, false)));

    if (reader == nullptr)
        return "Sample resource was corrupt or missing. [2]";

    if (reader->lengthInSamples <= 0)
        return "Sample resource was corrupt or missing. [3]";

    // Only the analysis window is decoded: the entry's header may claim any length.
    return features.prepareAnalysisAudio (std::move (reader), silenceThresholdDb);
}

juce::String SampleAnalysisJob::writeSilentResult()
{
    target->category = "notadrum";
    target->sample_type = static_cast<int> (SampleType::oneShot);
    target->analysis_state = LibrarySample::analysed;
    target->dna.assign (numCategories, 0.0);
    // Puts full weight on the last category, as a certain "not a drum" prediction would.
    target->dna[numCategories - 1] = 1.0;
    // As long as a sound's feature vector, without transforming a silence to learn its length.
    target->dna.resize (target->dna.size() + (size_t) features.getNumSpectrogramFrames() + 1, 0.0);
    return {};
}

// Stores the type found even when the sample is refused. Audio in memory is not classified, so its
// type stays unknown and does not pass.
juce::String SampleAnalysisJob::checkOneShotType (const juce::MemoryBlock& entryBytes)
{
    auto type = SampleType::unknown;

    // A pack entry is classified under its bare name: "kicks/a.wav" is passed as "a.wav", and a
    // name without a slash is passed whole.
    if (kind == fileSource)
        type = classifySampleType (juce::File (filePath), features.getFormatManager(), 10.0f);
    else if (kind == packSource)
        type = classifySampleType (std::make_unique<juce::MemoryInputStream> (entryBytes, false),
                                   resource.getField (2).fromLastOccurrenceOf ("/", false, false),
                                   features.getFormatManager(), 10.0f);

    target->sample_type = static_cast<int> (type);

    if (type == SampleType::oneShot)
        return {};

    target->analysis_state = LibrarySample::analysisFailed;
    return "Sound is not a one-shot";
}

void SampleAnalysisJob::mixFileNameHint (CategoryPrediction& prediction) const
{
    const auto path = kind == fileSource ? filePath : kind == packSource ? resource.getField (2) : juce::String();
    std::vector<float> hint;

    // Without a usable hint, or with one of another length, the prediction stays as the classifier
    // made it.
    if (hintCategoryFromFileName (getCategoryKeywords(), path, hint).isNotEmpty() || hint.size() != prediction.values.size())
        return;

    // Hint and classifier count equally. A category with hint 1 and prediction 0.3 gets 0.65, and
    // beats one with hint 0 and prediction 0.6, which gets 0.3.
    for (size_t i = 0; i < hint.size(); ++i)
        prediction.values[i] = 0.5f * hint[i] + 0.5f * prediction.values[i];

    // The averaged values may peak at another category, so the winner is chosen again.
    prediction = argmax (prediction.values);
}
} // namespace analysis
