#pragma once

#include "data/CallbackList.h"
#include "data/DataGroup.h"
#include "data/BackgroundJob.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace model
{
class BrowserModel;

/** Converts every first-generation map into a map file of its own in the destination folder
    and adds the new files to the browser. A child of the Library while it exists, so that
    views can follow its "state". The conversion runs once as a background job in the reads
    lane; a timer hands its progress, status, error lines and files to the message thread, where
    the lists are called. The work never touches the lists or the model tree: it shares only the
    mailbox with the model, so a conversion stuck in a read is left to end on its own when the
    model goes, finishing or removing the map it was writing. */
class SampleMapConvertor : public data::DataGroup,
                           private juce::Timer
{
public:
    static constexpr const char* typeName = "SampleMapConvertor";
    static constexpr int schemaVersion = 2021032500;

    enum State
    {
        idle = 0,
        converting = 1,
        cancelled = 2,
        complete = 3
    };

    SampleMapConvertor (const juce::File& destinationFolder, BrowserModel* browser);
    /** Asks the conversion to stop without waiting for it. */
    ~SampleMapConvertor() override;

    /** Runs the conversion; only once, from idle. */
    void start();
    /** Asks a running conversion to stop at its next check. */
    void cancel();
    bool isRunning() const noexcept { return running; }

    void addCallbacks (data::CallbackHandles& handles, const void* owner, std::function<void (float)> onProgressFn,
                       std::function<void (juce::String&)> onMessageFn, std::function<void (juce::String&)> onErrorFn);
    void addOnFinished (data::CallbackHandles& handles, std::function<void()> callback, const void* owner);

    /** The settings files of the first-generation maps in the program's "Libraries" folder. */
    static juce::Array<juce::File> findLegacyMaps();

    /** Writes one first-generation map as a new map file. A failed or cancelled conversion
        leaves no file at mapFile. */
    [[nodiscard]] static juce::Result convertMap (const juce::File& settingsFile, const juce::File& dataFile, const juce::File& mapFile,
                                                  const std::function<void (float)>& progress, const std::function<bool()>& shouldCancel);

    data::DataValue state;

private:
    struct Mailbox;
    class Conversion;

    void timerCallback() override;
    void addConvertedFilesToBrowser();

    BrowserModel* browserModel;
    juce::File destinationFolder;
    bool running = false;
    bool cancelRequested = false;

    const std::shared_ptr<Mailbox> mailbox;

    data::CallbackList<float> onProgress;
    data::CallbackList<juce::String&> onMessage;
    data::CallbackList<juce::String&> onError;
    data::CallbackList<> onFinished;
    const int ownerToken = 0;
    data::BackgroundJob conversion { "Quarn1MapConvertor" };
};
/** While it exists, the conversion calls the hook (on its thread) before it reads each map's
    settings file; tests hold a conversion there. One at a time. */
class ScopedMapConversionHook
{
public:
    explicit ScopedMapConversionHook (std::function<void (const juce::File&)> hookToUse);
    ~ScopedMapConversionHook();

    ScopedMapConversionHook (const ScopedMapConversionHook&) = delete;
    ScopedMapConversionHook& operator= (const ScopedMapConversionHook&) = delete;

private:
    const std::function<void (const juce::File&)> hook;
};
} // namespace model
