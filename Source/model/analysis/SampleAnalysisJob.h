#pragma once

#include "analysis/CategoryClassifier.h"
#include "model/analysis/LibraryData.h"
#include "analysis/SampleFeatures.h"
#include "audio/ReferenceCountedBuffer.h"
#include "model/ResourcePath.h"

#include <atomic>
#include <functional>

namespace analysis
{
/** Analyses one sample (a file, a pack entry or audio in memory) into one record: feature
    vector, drum category, sample type and analysis state.

    In the analyzer's pool a job lives for a whole stage and takes one source at a time, either
    set by its owner while the job is idle or taken by the job itself from its source feed. Used
    on its own, a caller sets a source and calls analyse() on its own thread. */
class SampleAnalysisJob final : public juce::ThreadPoolJob
{
public:
    struct Options
    {
        bool onlyDrums = false;
        bool checkOneShot = false;
        bool acceptQuietAudio = false;
        bool useFileNameHints = false;
        bool allowAll = false;
    };

    explicit SampleAnalysisJob (Options);
    SampleAnalysisJob (bool onlyDrums, bool checkOneShot, bool acceptQuietAudio, bool useFileNameHints, bool allowAll);
    ~SampleAnalysisJob() override;

    void setSource (const juce::String& filePath, LibrarySample* target);
    void setSourceResource (const model::ResourcePath& resource, LibrarySample* target);
    void setAudioBuffer (juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer, LibrarySample* target);

    /** Analyses the current source into the target record; empty text on success. */
    juce::String analyse();

    bool isIdle() const noexcept { return ! hasSource.load(); }

    /** Called on the pool thread each time the job becomes idle, so that its owner can count
        the source done or hand it the next one at once instead of polling. */
    void setIdleCallback (std::function<void()> callback) { idleCallback = std::move (callback); }

    /** Asked on the pool thread whenever the job is idle: sets the job's next source (with
        setSource or setSourceResource) and returns true, or returns false when it has none to
        give now, and is asked again shortly. A job fed so takes its samples one after another
        without waiting for its owner's thread. Set before the job runs. */
    void setSourceFeed (std::function<bool (SampleAnalysisJob&)> feed) { sourceFeed = std::move (feed); }

    /** Told on the pool thread, before the job turns idle, of every source that did not
        become an analysed record, with the reason. */
    void setFailureReport (std::function<void (const LibrarySample&, const juce::String&)> report) { failureReport = std::move (report); }

    /** Told on the pool thread of every file read as the audio it holds where its name says
        another format, with what it holds. */
    void setFormatNoteReport (std::function<void (const LibrarySample&, const juce::String&)> report) { formatNoteReport = std::move (report); }

    /** The formats a file may hold, as ";"-separated wildcards ("*.wav;*.aif"); any format
        the analysis reads until set. */
    void setChosenFormats (const juce::String& wildcardPattern);

    JobStatus runJob() override;

    static constexpr const char* notADrumMessage = "Not a drum sound";

    static constexpr float silenceThresholdDb = -20.0f;

private:
    enum SourceKind : int
    {
        noSource = 0,
        fileSource = 1,
        packSource = 2,
        bufferSource = 3
    };

    juce::String checkSource() const;
    juce::String prepareAudio (juce::MemoryBlock& entryBytes);
    juce::String preparePackEntry (juce::MemoryBlock& entryBytes);
    juce::String writeSilentResult();
    juce::String checkOneShotType (const juce::MemoryBlock& entryBytes);
    void mixFileNameHint (CategoryPrediction&) const;
    void startSource (SourceKind, LibrarySample* target);

    const Options options;
    CategoryClassifier classifier;
    SampleFeatures features;

    SourceKind kind = noSource;
    juce::String filePath;
    model::ResourcePath resource;
    juce::ReferenceCountedObjectPtr<audio::ReferenceCountedBuffer> buffer;
    LibrarySample* target = nullptr;
    std::atomic<bool> hasSource { false };
    juce::WaitableEvent sourceSet;

    /** An idle job asleep on its next source wakes when asked to exit: its owner's stop waits
        for it, and the end of every stage would otherwise wait out the sleep. */
    struct WakeOnExit final : juce::Thread::Listener
    {
        explicit WakeOnExit (juce::WaitableEvent& e) : event (e) {}
        void exitSignalSent() override { event.signal(); }
        juce::WaitableEvent& event;
    };

    WakeOnExit wakeOnExit { sourceSet };
    std::function<void()> idleCallback;
    std::function<bool (SampleAnalysisJob&)> sourceFeed;
    std::function<void (const LibrarySample&, const juce::String&)> failureReport;
    std::function<void (const LibrarySample&, const juce::String&)> formatNoteReport;

    JUCE_DECLARE_NON_COPYABLE (SampleAnalysisJob)
};
} // namespace analysis
