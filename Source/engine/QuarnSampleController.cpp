/*
 * Resolves a model sample's reference to a local file, a pack entry or a download, has it decoded
 * by the shared loader and swaps the result into the sampler. Main runs on the message side: a
 * path change builds a bufferless engine sample, queues it to Audio, then starts the load, whose
 * completion queues the buffer. Audio keeps the old sample playing until a buffer with the
 * matching token arrives. Model values reach Audio either through the queue or through direct
 * host-parameter bindings, and Audio remembers them so that a new engine sample starts from them.
 * The subscriptions capture a raw pointer to Audio, so they have to end before it goes.
 */
#include "QuarnSampleController.h"

#include "audio/AudioFileReader.h"
#include "audio/ControllerManager.h"
#include "data/DataValue.h"
#include "model/content/PackFile.h"
#include "model/ResourcePath.h"
#include "model/Sample.h"
#include "network/FileDownload.h"
#include "platform/PathText.h"
#include "platform/WholeFileWriter.h"

#include <cmath>

namespace engine
{
namespace
{
// Download fractions are passed on when they have grown by more than this since the last report,
// which keeps the number of progress callbacks small.
constexpr double progressStep = 0.1;
// A complete download shows as 0.9, because decoding still follows; onLoaded() sets 1.0 once the
// buffer is there.
constexpr double downloadShare = 0.9;

// The suffix joins the base address and the file name in loadFromUrl(); a quality other than
// previewQuality gets the full rendition's suffix.
juce::String getRenditionSuffix (int quality)
{
    return quality == model::Sample::previewQuality ? "_Preview" : "_Samples";
}

double asFlag (const juce::var& value) { return static_cast<bool> (value) ? 1.0 : 0.0; }

// Sorts out answers that cannot be audio before the decoder sees them. A file that cannot be
// opened counts as too short.
bool isErrorDocumentOrTooShort (const juce::File& file)
{
    juce::MemoryBlock head;
    juce::FileInputStream stream (file);
    if (! stream.openedOk() || stream.getTotalLength() < 4)
        return true;
    // Five bytes are the length of the marker compared below. A four-byte file passes the length
    // check but yields four bytes, so it cannot match.
    stream.readIntoMemoryBlock (head, 5);
    return head.toString().startsWith ("<?xml");
}

// Reads one entry of a pack into memory and decodes it. A pack that does not open, a missing or
// empty entry and a failed decode all come back as a null buffer, which onLoaded() treats as a
// failed load.
audio::ReferenceCountedBuffer::Ptr readPackEntry (const juce::File& packFile, const juce::String& entry,
                                                  const juce::String& name, double sampleRate,
                                                  const std::function<bool()>& shouldExit)
{
    std::unique_ptr<model::PackFile> pack;
    if (model::PackFile::open (packFile, pack).failed() || pack == nullptr)
        return {};

    juce::MemoryBlock bytes;
    // Sample audio is stored as it is; only models and details are scrambled.
    if (pack->getData (entry, bytes, false).failed() || bytes.isEmpty())
        return {};

    // The bytes are moved into the stream, so the stream owns them while the decoder reads.
    return audio::readAudioStream (std::make_unique<juce::MemoryInputStream> (std::move (bytes)), name,
                                   sampleRate, shouldExit);
}

/** The local copy when it decodes; otherwise a fresh download, which becomes the local copy
    only once it decodes as audio. Writes only when the target is inside the content folder. */
audio::ReferenceCountedBuffer::Ptr downloadOrReadSample (const juce::String& remoteAddress, const juce::File& localFile,
                                                         bool mayWrite, const juce::String& name, double sampleRate,
                                                         const std::function<bool()>& shouldExit,
                                                         const std::function<void (float)>& reportProgress)
{
    reportProgress (0.0f);

    if (localFile.existsAsFile())
    {
        if (auto buffer = audio::readAudioFile (localFile, name, sampleRate, shouldExit))
            return buffer;
        // A null buffer may also mean that the job was told to stop. The exit check therefore has
        // to come before the deletion below, or a cancelled load would delete a good local file.
        if (shouldExit() || ! mayWrite)
            return {};
        localFile.deleteFile();
    }

    // A download goes through a file beside the target, so without permission to write there is
    // nothing more to try.
    if (! mayWrite)
        return {};

    // The suffix is added to the full name, so "kick.wav" is fetched as "kick.wav.partial" in the
    // same folder and the real name stays untouched until the data has decoded.
    const juce::File partial (localFile.getFullPathName() + ".partial");
    // A leftover from an earlier attempt is removed first. If it exists, so does its folder, which
    // is why the folder is created only in the other branch.
    if (partial.exists())
        partial.deleteFile();
    else if (! partial.getParentDirectory().isDirectory() && partial.getParentDirectory().createDirectory().failed())
        return {};

    double lastReported = 0.0;
    const auto onProgress = [&] (double fraction)
    {
        // With fractions 0.05, 0.10 and 0.11 only the last exceeds the step; it is reported as 0.9
        // * 0.11 = 0.099, and the next report needs more than 0.21.
        if (fraction - lastReported > progressStep)
        {
            reportProgress (static_cast<float> (downloadShare * fraction));
            lastReported = fraction;
        }
    };

    const juce::URL address (remoteAddress.replace (" ", "+"));
    // The exit check is repeated after a successful download, so a withdrawn request spends no
    // time on decoding. Whatever remains in the partial file is deleted by the next attempt.
    if (! network::downloadToFile (address, partial, shouldExit, onProgress).isSuccess() || shouldExit())
        return {};

    if (isErrorDocumentOrTooShort (partial))
        return {};

    // An answer that is not audio must never take the place of a sample file.
    auto buffer = audio::readAudioStream (partial.createInputStream(), name, sampleRate, shouldExit);
    // The decoder also gives null when asked to stop. In both cases the partial file goes and the
    // local name is left alone.
    if (buffer == nullptr)
    {
        partial.deleteFile();
        return {};
    }

    // The sample plays from memory either way; a file that could not take its place is fetched
    // again next time.
    platform::commitWholeFile (partial, localFile);
    return buffer;
}
} // namespace

// Maps the lower half of the filter position onto 20 to 22000 Hz on a logarithmic scale: 0 gives
// 20 Hz, 0.25 gives about 663 Hz, and from 0.5 up the result stays at 22000 Hz, where the voice
// switches its low-pass off.
float QuarnSampleController::getLowPassCutoff (double position)
{
    const auto x = static_cast<float> (position);
    if (x >= 0.5f)
        return 22000.0f;
    return std::exp (std::log (20.0f) + (std::log (22000.0f) - std::log (20.0f)) * 2.0f * x);
}

// The mirror of getLowPassCutoff() for the upper half: up to 0.5 the result is 20 Hz, where the
// voice switches its high-pass off, 0.75 gives about 663 Hz and 1 gives 22000 Hz. At 0.5 neither
// filter is active.
float QuarnSampleController::getHighPassCutoff (double position)
{
    const auto x = static_cast<float> (position);
    if (x <= 0.5f)
        return 20.0f;
    return std::exp (std::log (20.0f) + (std::log (22000.0f) - std::log (20.0f)) * 2.0f * (x - 0.5f));
}

//==============================================================================
QuarnSampleController::QuarnSampleController (audio::ControllerManager* managerToUse, model::Sample* sample,
                                              audio::Sampler* sampler)
    : manager (*managerToUse)
{
    jassert (managerToUse != nullptr && sample != nullptr && sampler != nullptr);
    // Main's constructor only stores references and finds the pad index. Subscribing waits until
    // the audio half exists, because subscribe() and bindParameter() capture its raw pointer.
    main = std::make_unique<Main> (*this, *sample);
    audioHalf = std::make_unique<Audio> (manager, *sampler, QuarnSample::getDefaultParameters());
    main->subscribe();
}

QuarnSampleController::~QuarnSampleController()
{
    // The callbacks hold a raw pointer to the audio half, so the model side has to be gone before
    // that half is deleted. After retire() both halves are already gone and the two calls do
    // nothing.
    detachFromModel();
    audioHalf.reset();
}

// Can be called twice: the second call finds no main half and returns. retire() relies on this,
// since the destructor calls it again.
void QuarnSampleController::detachFromModel()
{
    if (main == nullptr)
        return;

    // The bindings go first, so that no host-parameter change can reach the audio half
    // while it is being taken down.
    for (const auto& path : main->boundPaths)
        manager.unbindValue (path);
    main->boundPaths.clear();
    // The model callbacks go before Main itself, so that the failure report from a withdrawn load
    // cannot come back through a subscription of this controller.
    main->handles.clear();
    main.reset();
}

// Takes ownership, ends the message side at once and leaves the audio half to the manager. The
// controller object itself dies on return, by then without either half.
void QuarnSampleController::retire (std::unique_ptr<QuarnSampleController> controller)
{
    if (controller == nullptr)
        return;

    auto& manager = controller->manager;
    controller->detachFromModel();
    // The clear has to be queued before the audio half is handed over for destruction; the manager
    // waits for calls already in the queue, and this one takes the engine sample out of the
    // sampler.
    manager.getMessageToAudioQueue().push (controller->audioHalf.get(), &Audio::clear);
    manager.destroyAfterQueuedCalls (std::shared_ptr<Audio> (std::move (controller->audioHalf)));
}

// Loads the model's present reference again, with a new engine sample. An empty reference is
// skipped here, whereas loadSample() would answer it by stopping and clearing the pad. The main
// half must still exist.
void QuarnSampleController::reload()
{
    const auto reference = main->sample.samplePath.getValue().toString();
    if (reference.isNotEmpty())
        main->loadSample (reference);
}

//==============================================================================
QuarnSampleController::Main::Main (QuarnSampleController& ownerToUse, model::Sample& sampleToServe)
    : owner (ownerToUse), sample (sampleToServe)
{
    // The pad index is the position among the parent's samples and is taken once, at construction.
    // A sample without a parent group keeps -1.
    if (auto* parent = sample.getParentGroup())
        padIndex = parent->indexOfChildOfType<model::Sample> (&sample);
}

QuarnSampleController::Main::~Main()
{
    // Withdrawing an unfinished request reports its failure to the model here.
    requestHandle.reset();
}

// Pads in the same choke group share a key: group 2 gives 1002. A pad without a group (-1) uses
// its own index, so pad 3 gets 3 and shares with no other pad as long as indices stay below the
// first group key. Without a parent group the key is -1.
int QuarnSampleController::Main::getChokeKey() const
{
    const auto* parent = sample.getParentGroup();
    if (parent == nullptr)
        return -1;

    const auto group = static_cast<int> (sample.chokeGroup.getValue());
    return group == -1 ? parent->indexOfChildOfType<model::Sample> (&sample) : group + 1000;
}

// Connects a value that the host can automate. The lambdas call the audio half directly instead of
// going through the queue, so they must be unbound before that half is taken down.
void QuarnSampleController::Main::bindParameter (data::DataValue& value, int parameterId)
{
    auto* audioHalf = owner.audioHalf.get();
    const auto path = sample.getPath() + "." + value.getName();
    // detachFromModel() unbinds by these paths, so a path that is bound but not recorded here
    // would leave a binding to a deleted audio half.
    boundPaths.push_back (path);

    // The model's filter value is a position, not a frequency. setFilter() turns it into both
    // cutoffs, which is why highPassCutoff has no binding of its own.
    if (parameterId == QuarnSample::lowPassCutoff)
        owner.manager.bindValueToAudio (handles, path, value, [audioHalf] (double x) { audioHalf->setFilter (x); });
    else
        owner.manager.bindValueToAudio (handles, path, value,
                                        [audioHalf, parameterId] (double x) { audioHalf->setBoundParameter (parameterId, x); });
}

// Connects a value that travels through the queue. The converter turns the model's value into the
// engine's number; when it returns false, nothing is sent and the audio half keeps its old value.
void QuarnSampleController::Main::sendMessageValue (data::DataValue& value, int parameterId,
                                                    std::function<bool (const juce::var&, double&)> convert)
{
    value.addCallback (handles,
                       [this, parameterId, convert = std::move (convert)] (juce::var& newValue)
                       {
                           double converted = 0.0;
                           if (convert (newValue, converted))
                               owner.manager.getMessageToAudioQueue().push (owner.audioHalf.get(), &Audio::setParameter,
                                                                            parameterId, converted);
                       },
                       &subscriptionOwner);
}

// Creates the whole link from model to engine. The raw pointer and the queue reference captured
// here stay good because detachFromModel() drops the handles before the audio half goes.
void QuarnSampleController::Main::subscribe()
{
    auto& queue = owner.manager.getMessageToAudioQueue();
    auto* audioHalf = owner.audioHalf.get();

    sample.samplePath.addCallback (handles, [this] (juce::var& v) { loadSample (v.toString()); }, &subscriptionOwner);
    // The flag is only recorded. makeCompletion() copies it when a load starts, so it has to be
    // set before the path changes in order to affect that load.
    sample.playSelectedSoundOnChange.addCallback (handles, [this] (juce::var& v) { triggerAfterLoad = static_cast<bool> (v); },
                                                  &subscriptionOwner);
    sample.onAuditionRequested.addToHandleList (handles, [&queue, audioHalf] { queue.push (audioHalf, &Audio::trigger); },
                                                &subscriptionOwner);

    bindParameter (sample.gain, QuarnSample::gain);
    bindParameter (sample.pitch, QuarnSample::pitch);
    bindParameter (sample.pitchFine, QuarnSample::pitchFine);
    bindParameter (sample.pan, QuarnSample::pan);
    bindParameter (sample.filter, QuarnSample::lowPassCutoff);
    bindParameter (sample.filterResonance, QuarnSample::filterResonance);
    bindParameter (sample.shape, QuarnSample::shape);
    bindParameter (sample.shapeCurve, QuarnSample::shapeCurve);

    sample.audioOutputChannel.addCallback (handles,
                                           [&queue, audioHalf] (juce::var& v)
                                           { queue.push (audioHalf, &Audio::setOutputChannel, static_cast<int> (v)); },
                                           &subscriptionOwner);

    const auto flag = [] (const juce::var& v, double& out) { out = asFlag (v); return true; };
    const auto asIs = [] (const juce::var& v, double& out) { out = static_cast<double> (v); return true; };
    // Passes the value through single precision, so the engine receives the number rounded to a
    // float.
    const auto single = [] (const juce::var& v, double& out) { out = static_cast<double> (static_cast<float> (static_cast<double> (v))); return true; };
    // Percentages become fractions: 25 is sent as 0.25.
    const auto percent = [] (const juce::var& v, double& out) { out = static_cast<double> (v) / 100.0; return true; };
    // Gate sends 1.0 and trigger sends 0.0. Another mode returns false, so the engine's gateMode
    // stays as it was.
    const auto noteResponse = [] (const juce::var& v, double& out)
    {
        const auto mode = static_cast<int> (v);
        out = mode == model::Sample::gateResponse ? 1.0 : 0.0;
        return mode == model::Sample::triggerResponse || mode == model::Sample::gateResponse;
    };

    sendMessageValue (sample.fixedVelocity, QuarnSample::fixedVelocity, flag);
    sendMessageValue (sample.phaseFlip, QuarnSample::phaseFlip, flag);
    sendMessageValue (sample.noteResponse, QuarnSample::gateMode, noteResponse);
    sendMessageValue (sample.release, QuarnSample::release, single);

    // The key is worked out by getChokeKey() and not from the new value alone, because a pad
    // without a group needs its index.
    sample.chokeGroup.addCallback (handles,
                                   [this, &queue, audioHalf] (juce::var&)
                                   { queue.push (audioHalf, &Audio::setChokeKey, getChokeKey()); },
                                   &subscriptionOwner);

    sendMessageValue (sample.sampleStart, QuarnSample::sampleStart, single);
    sendMessageValue (sample.fadeInEnd, QuarnSample::fadeInEnd, single);
    sendMessageValue (sample.fadeOutStart, QuarnSample::fadeOutStart, single);
    sendMessageValue (sample.sampleEnd, QuarnSample::sampleEnd, single);
    sendMessageValue (sample.reverse, QuarnSample::reverse, flag);
    sendMessageValue (sample.randomizeVelocity, QuarnSample::randomVelocity, percent);
    sendMessageValue (sample.randomizeShape, QuarnSample::randomShape, percent);
    sendMessageValue (sample.randomizePitch, QuarnSample::randomPitch, percent);
    sendMessageValue (sample.randomizePan, QuarnSample::randomPan, percent);
    sendMessageValue (sample.randomizePanMirrorStereo, QuarnSample::randomPanMirror, flag);
    sendMessageValue (sample.randomizeFilter, QuarnSample::randomFilter, percent);
    // Sent unscaled, unlike its neighbours: the voice reads this amount, and velocityModTime
    // below, as milliseconds.
    sendMessageValue (sample.randomizeTime, QuarnSample::randomTime, asIs);
    sendMessageValue (sample.velocityModGain, QuarnSample::velocityToGain, asIs);
    sendMessageValue (sample.velocityModPan, QuarnSample::velocityToPan, asIs);
    sendMessageValue (sample.velocityModShape, QuarnSample::velocityToShape, asIs);
    sendMessageValue (sample.velocityModFilter, QuarnSample::velocityToFilter, asIs);
    sendMessageValue (sample.velocityModPitch, QuarnSample::velocityToPitch, asIs);
    sendMessageValue (sample.velocityModPitchSnap, QuarnSample::velocityPitchSnap, flag);
    sendMessageValue (sample.velocityModTime, QuarnSample::velocityToTime, asIs);
}

// The model sees 0 when a load starts, up to 0.9 during a download, 1 when the buffer is in place
// and -1 when the load failed or could not start.
void QuarnSampleController::Main::setLoadProgress (double progress)
{
    sample.loadProgress.setValue (progress, &subscriptionOwner);
}

// The trigger flag is copied now, so a later change affects the next load and not this one. The
// token goes back to Audio::setBuffer(), which compares it with the one given to setSample().
audio::SampleBufferLoader::CompletionCallback QuarnSampleController::Main::makeCompletion (juce::int64 token)
{
    // The loader calls completions only while the request is held, or at once when it is
    // withdrawn, so this half is alive whenever one runs.
    return [this, trigger = triggerAfterLoad, token] (bool success, audio::ReferenceCountedBuffer::Ptr buffer)
    { onLoaded (success, std::move (buffer), trigger, token); };
}

void QuarnSampleController::Main::loadSample (const juce::String& reference)
{
    // The old request is withdrawn before anything else, so that its failure report (-1 and no
    // buffer) comes before the new load's progress and not after it.
    requestHandle.reset();

    auto& queue = owner.manager.getMessageToAudioQueue();
    auto* audioHalf = owner.audioHalf.get();

    if (reference.isNotEmpty())
    {
        // The engine sample has no buffer yet. It goes to the audio half early so that parameter
        // changes arriving during the load already reach it.
        QuarnSample::Ptr engineSample = new QuarnSample (reference);
        engineSample->setPadRange (padIndex, padIndex, padIndex);
        engineSample->setChokeKey (getChokeKey());
        engineSample->setOutputChannel (static_cast<int> (sample.audioOutputChannel.getValue()));
        owner.manager.getGarbageCollector().add (engineSample.get());

        // Queued before the load starts, so that setBuffer() finds this sample pending under the
        // same token.
        queue.push (audioHalf, &Audio::setSample, engineSample, audio::SampleBufferLoader::hashKey (reference));

        bool started = false;
        switch (model::ResourcePath::getTypeOfText (reference))
        {
            case model::ResourcePath::filePath:     started = loadFromFile (reference); break;
            case model::ResourcePath::packEntry:    started = loadFromPack (reference); break;
            case model::ResourcePath::downloadable: started = loadFromUrl (reference); break;
            default: break;
        }

        if (started)
            return;
    }

    // Reached when the reference is empty, has an unknown type or could not start loading. The
    // stop has to precede the clear, which forgets the playing sample that stop() needs.
    queue.push (audioHalf, &Audio::stop, false);
    queue.push (audioHalf, &Audio::clear);
    sample.loadedBuffer = nullptr;
}

// Refuses only when the path does not resolve and the loader holds no entry for the reference; the
// caller then clears the pad.
bool QuarnSampleController::Main::loadFromFile (const juce::String& reference)
{
    auto& loader = owner.manager.getSampleBufferLoader();
    const auto held = loader.hasJob (audio::SampleBufferLoader::hashKey (reference));

    // A held entry (restored from the host project's cache) answers without the file.
    const auto absolute = platform::PathText::toAbsoluteFile (reference);
    if (! absolute.has_value() && ! held)
    {
        setLoadProgress (-1.0);
        return false;
    }

    const auto file = absolute.value_or (juce::File());
    setLoadProgress (0.0);
    loader.load (requestHandle, reference,
                 [file, reference] (double sampleRate, std::function<bool()> shouldExit, std::function<void (float)>)
                 {
                     // The empty file stands for a path that did not resolve. If the job runs
                     // after all, it answers null and the load counts as failed.
                     if (file == juce::File())
                         return audio::ReferenceCountedBuffer::Ptr();
                     return audio::readAudioFile (file, reference, sampleRate, shouldExit);
                 },
                 {}, makeCompletion (audio::SampleBufferLoader::hashKey (reference)));
    return true;
}

// A pack reference has three fields, with the pack's path in field 1 and the entry's name in field
// 2. These checks are skipped when the loader already holds the reference, since that answer needs
// no pack on disk.
bool QuarnSampleController::Main::loadFromPack (const juce::String& reference)
{
    auto& loader = owner.manager.getSampleBufferLoader();
    const model::ResourcePath path (reference);
    const auto packFile = platform::PathText::toAbsoluteFile (path.getField (1));

    if (! loader.hasJob (audio::SampleBufferLoader::hashKey (reference))
        && (path.getNumFields() != 3 || ! packFile.has_value() || ! packFile->existsAsFile()))
    {
        setLoadProgress (-1.0);
        return false;
    }

    setLoadProgress (0.0);
    loader.load (requestHandle, reference,
                 [pack = packFile.value_or (juce::File()), entry = path.getField (2), reference] (
                     double sampleRate, std::function<bool()> shouldExit, std::function<void (float)>)
                 { return readPackEntry (pack, entry, reference, sampleRate, shouldExit); },
                 {}, makeCompletion (audio::SampleBufferLoader::hashKey (reference)));
    return true;
}

// Uses the local copy where there is one and fetches the file otherwise. The choice is made inside
// the loader's job, in downloadOrReadSample(), so this method returns without waiting for disk or
// network.
bool QuarnSampleController::Main::loadFromUrl (const juce::String& reference)
{
    const model::ResourcePath path (reference);
    if (! path.isValid())
    {
        setLoadProgress (-1.0);
        return false;
    }

    const auto quality = static_cast<int> (sample.quality.getValue());
    auto localFile = path.getUrlLocalFile (quality);

    // A full-quality file already on disk is used in place of a preview, and the model's quality
    // is changed to match.
    if (quality == model::Sample::previewQuality)
    {
        const auto fullFile = path.getUrlLocalFile (model::Sample::fullQuality);
        if (fullFile.existsAsFile())
        {
            localFile = fullFile;
            sample.quality.setValue (model::Sample::fullQuality, &subscriptionOwner);
        }
    }

    const auto remoteAddress = path.getField (1) + getRenditionSuffix (quality) + "/" + path.getUrlFileName (quality);
    const auto contentFolder = network::getDownloadSettings().contentFolder;
    // Writing needs a local name, a configured content folder, and the first inside the second.
    // Without that the job may still read an existing file, but it neither deletes nor downloads.
    const auto mayWrite = localFile != juce::File() && contentFolder != juce::File() && localFile.isAChildOf (contentFolder);

    setLoadProgress (0.0);
    // The request is keyed by the remote address, which differs between preview and full
    // rendition. The completion still carries the hash of the reference, because that is the token
    // loadSample() queued.
    owner.manager.getSampleBufferLoader().load (
        requestHandle, remoteAddress,
        [remoteAddress, localFile, mayWrite, reference] (double sampleRate, std::function<bool()> shouldExit,
                                                         std::function<void (float)> reportProgress)
        { return downloadOrReadSample (remoteAddress, localFile, mayWrite, reference, sampleRate, shouldExit, reportProgress); },
        [this] (float progress) { setLoadProgress (progress); },
        makeCompletion (audio::SampleBufferLoader::hashKey (reference)));
    return true;
}

// Ends a load on the message side: success hands the buffer to the model and the audio half,
// failure leaves the model without a buffer and with progress -1.
void QuarnSampleController::Main::onLoaded (bool success, audio::ReferenceCountedBuffer::Ptr buffer, bool trigger,
                                            juce::int64 token)
{
    if (! success || buffer == nullptr)
    {
        sample.loadedBuffer = nullptr;
        setLoadProgress (-1.0);
        return;
    }

    auto& queue = owner.manager.getMessageToAudioQueue();
    owner.manager.getGarbageCollector().add (buffer.get());
    sample.loadedBuffer = buffer;
    queue.push (owner.audioHalf.get(), &Audio::setBuffer, buffer, token);
    setLoadProgress (1.0);

    // Queued after the buffer, since Audio::trigger() does nothing until setBuffer() has made the
    // sample the playing one.
    if (trigger)
        queue.push (owner.audioHalf.get(), &Audio::trigger);
}

//==============================================================================
QuarnSampleController::Audio::Audio (audio::ControllerManager& managerToUse, audio::Sampler& samplerToUse,
                                     std::vector<double> defaults)
    : manager (managerToUse), sampler (samplerToUse), values (std::move (defaults))
{
}

QuarnSampleController::Audio::~Audio()
{
    // Normally the queued clear has run already. When it was discarded (a host-state load
    // flushes the queues), the sampler still holds the sample, and while the audio thread may
    // be iterating it only that thread can take it out: the removal is queued for the sampler,
    // which outlives this half, and the sample stays alive through the sampler's reference.
    if (playing != nullptr)
    {
        if (manager.isAudioPrepared())
            manager.getMessageToAudioQueue().push (&sampler, &audio::Sampler::removeSample,
                                                   static_cast<const audio::SampleBase*> (playing));
        else
            sampler.removeSample (playing);
    }

    pending = nullptr;
}

// Makes the sample pending while the old one keeps sounding. From here on current is the new
// sample, so parameter changes go to it and no longer to the one still playing.
void QuarnSampleController::Audio::setSample (QuarnSample::Ptr sample, juce::int64 requestToken)
{
    if (sample == nullptr)
        return;

    pending = std::move (sample);
    token = requestToken;
    current = pending.get();

    // The remembered values are written into the new sample, so it starts with the pad's settings
    // and not with its defaults.
    for (size_t id = 0; id < values.size(); ++id)
        current->setParameter (static_cast<int> (id), values[id]);
}

// Swaps the pending sample in once its audio is there. A buffer whose token is not the latest
// belongs to a reference that has since been replaced and is dropped, as is one that arrives with
// nothing pending.
void QuarnSampleController::Audio::setBuffer (audio::ReferenceCountedBuffer::Ptr buffer, juce::int64 requestToken)
{
    if (requestToken != token || pending == nullptr || buffer == nullptr)
        return;

    // The sample being replaced fades out; the new one has no voices yet.
    if (playing != nullptr)
    {
        sampler.stopVoicesOfSample (playing, false);
        sampler.removeSample (playing);
    }

    pending->setBuffer (std::move (buffer));
    // A play length can only be applied once the buffer is set, so this follows setBuffer().
    if (pending->isPlayLengthPending())
        pending->applyPendingPlayLength();

    // The sampler may refuse the sample, and then playing stays null so that trigger() and stop()
    // do nothing. Both raw pointers are read before pending lets go of its reference.
    playing = sampler.addSample (pending.get()) ? pending.get() : nullptr;
    current = pending.get();
    pending = nullptr;
}

// Stores the value even when there is no sample, so that the next setSample() can apply it. An id
// outside the table is ignored.
void QuarnSampleController::Audio::setParameter (int id, double value)
{
    if (! juce::isPositiveAndBelow (id, static_cast<int> (values.size())))
        return;

    values[(size_t) id] = value;
    if (current != nullptr)
        current->setParameter (id, value);
}

void QuarnSampleController::Audio::setBoundParameter (int id, double value)
{
    setParameter (id, value);
}

// Both cutoffs are written for each position, so crossing the middle opens the filter just left:
// 0.25 gives about 663 and 20 Hz, 0.75 gives 22000 and about 663 Hz.
void QuarnSampleController::Audio::setFilter (double position)
{
    setParameter (QuarnSample::lowPassCutoff, getLowPassCutoff (position));
    setParameter (QuarnSample::highPassCutoff, getHighPassCutoff (position));
}

// Unlike parameters, the key is not remembered without a sample; loadSample() gives each new
// engine sample its key and output channel itself.
void QuarnSampleController::Audio::setChokeKey (int key)
{
    if (current != nullptr)
        current->setChokeKey (key);
}

void QuarnSampleController::Audio::setOutputChannel (int channel)
{
    if (current != nullptr)
        current->setOutputChannel (channel);
}

void QuarnSampleController::Audio::stop (bool immediately)
{
    if (playing != nullptr)
        sampler.stopVoicesOfSample (playing, immediately);
}

// Plays the pad at full velocity. During a load playing is still the old sample while current is
// the new one; both carry the same pad index, so the old sound is heard.
void QuarnSampleController::Audio::trigger()
{
    if (playing != nullptr)
        sampler.trigger (current->getPadRange().lowest, 1.0);
}

void QuarnSampleController::Audio::clear()
{
    if (current == nullptr)
        return;

    // The sample's values are copied back before it is let go, so that the next sample continues
    // from them.
    const auto& parameters = current->getParameters();
    for (size_t id = 0; id < std::min (parameters.size(), values.size()); ++id)
        values[id] = parameters[id];

    if (playing != nullptr)
        sampler.removeSample (playing);

    pending = nullptr;
    playing = nullptr;
    current = nullptr;
}
} // namespace engine
