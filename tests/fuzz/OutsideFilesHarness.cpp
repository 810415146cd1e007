#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "analysis/SampleFeatures.h"
#include "analysis/TSNEDataFile.h"
#include "data/CompactTree.h"
#include "data/InputGuard.h"
#include "data/InputText.h"
#include "data/VarConversion.h"
#include "model/DrumKit.h"
#include "model/content/ContentDatabase.h"
#include "model/content/ExpansionInstaller.h"
#include "model/content/LoopFile.h"
#include "model/content/ExpansionMetadata.h"
#include "model/online/ExpansionStoreClient.h"
#include "model/online/NotificationsModel.h"
#include "online/LoginRequests.h"
#include "view/toolkit/HelpContentFile.h"

namespace quarn_fuzz
{
// A ".flx" loop file: its kit and its sequence, the sequence exported as MIDI.
int loopFile (const std::uint8_t* data, std::size_t size)
{
    const auto file = Environment::get().writeScratchFile ("fuzz.flx", data, size);
    std::unique_ptr<model::DrumKit> kit;
    std::unique_ptr<model::SequenceClip> clip;
    if (model::readLoopFile (file, kit, clip).wasOk() && clip != nullptr)
    {
        juce::String message;
        juce::MemoryOutputStream midi;
        clip->exportMidiFile (message, midi, "Fuzz", true, {});
    }
    return 0;
}

// The content folder's saved tree.
int contentDatabase (const std::uint8_t* data, std::size_t size)
{
    const auto file = Environment::get().writeScratchFile (model::getContentDatabaseName(), data, size);
    juce::ValueTree tree;
    model::readContentDatabase (file, tree);
    data::compact_tree::readAllDeferredChildren (tree);
    return 0;
}

// The content database's table form, read from memory. A tree it accepts must store and
// read back to the very same bytes; read with the content's items' children left unmade, it
// must be accepted or refused alike and store the same bytes, before and after they are made.
int contentTable (const std::uint8_t* data, std::size_t size)
{
    const auto& limits = data::inputLimits::contentDatabase;
    juce::String error, deferringError;
    const auto tree = data::InputGuard::readCompactTree (data, size, limits, error);
    auto deferring = data::InputGuard::readCompactTree (std::make_shared<const juce::MemoryBlock> (data, size), limits,
                                                        model::getDeferredContentTypes(), deferringError);
    if (tree.isValid() != deferring.isValid() || error != deferringError)
        std::abort();
    if (! tree.isValid())
        return 0;

    juce::MemoryOutputStream first, second, unmade, made;
    data::compact_tree::write (tree, first);
    data::compact_tree::write (deferring, unmade);
    std::function<void (const juce::ValueTree&)> look = [&look] (const juce::ValueTree& node)
    {
        data::compact_tree::forEachDeferredChild (node, [] (const data::compact_tree::StoredNode& child)
                                                  { child.getProperty (child.getType()); });
        for (const auto& child : node)
            look (child);
    };
    look (deferring);
    data::compact_tree::readAllDeferredChildren (deferring);
    data::compact_tree::write (deferring, made);
    if (unmade.getMemoryBlock() != first.getMemoryBlock() || made.getMemoryBlock() != first.getMemoryBlock())
        std::abort();
    const auto again = data::InputGuard::readCompactTree (first.getData(), first.getDataSize(), limits, error);
    if (! again.isValid())
        std::abort();
    data::compact_tree::write (again, second);
    if (first.getMemoryBlock() != second.getMemoryBlock())
        std::abort();
    return 0;
}

// An expansion installer as downloaded: unpacked into a folder of its own, then removed. The
// installer picks its reading by extension, so the bytes go in as a plain archive and as a
// package.
int expansionInstaller (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    const auto destination = environment.getScratchFolder().getChildFile ("installed");
    for (const auto* name : { "fuzz.pkz", "fuzz.exw" })
    {
        const auto installer = environment.writeScratchFile (name, data, size);
        destination.deleteRecursively();
        model::installExpansionFromInstaller (destination, installer);
        destination.deleteRecursively();
    }
    return 0;
}

// One server answer as text arrives, read by every client of the store, the login and the
// notifications.
int serverAnswer (const std::uint8_t* data, std::size_t size)
{
    juce::String textError;
    const auto text = data::InputText::read (data, size, data::inputLimits::serverReply, textError);
    if (textError.isNotEmpty())
        return 0;

    juce::String token, error;
    online::parseLoginResponse (token, error, text);
    online::parseWebsiteLoginPoll (200, text);
    online::parseWebsiteLoginPoll (404, text);

    juce::URL url;
    model::store::getUrlFromResponse (text, "url", url);
    if (url.isWellFormed())
        model::store::getInstallerFileName (url);

    juce::ValueTree metadata;
    model::readExpansionMetadata (text, metadata);

    const auto parsed = data::InputGuard::parseJson (text, data::inputLimits::serverReply, error);
    if (const auto* elements = parsed.getArray())
        for (const auto& element : *elements)
        {
            data::varToValueTree ("metadata", element);
            data::varToValueTree ("NotificationModel", element);
        }
    return 0;
}

// A section's help content file.
int helpContent (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    const auto folder = environment.getScratchFolder().getChildFile ("help");
    folder.createDirectory();
    data::getHelpContentFile ("map", folder).replaceWithData (data, size);
    data::HelpContentFile file ("map", folder);
    file.load();
    return 0;
}

// "notifications.dat" where the notifications model reads it.
int notificationsFile (const std::uint8_t* data, std::size_t size)
{
    Environment::get();
    const auto file = model::getNotificationsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    std::unique_ptr<model::NotificationsModel> notifications;
    model::loadNotificationsModel (notifications);
    return 0;
}

// The binary input file of t-SNE programs.
int tsneInput (const std::uint8_t* data, std::size_t size)
{
    analysis::tsneDataFile::Input input;
    analysis::tsneDataFile::parseInput (data, size, input);
    return 0;
}

// An audio file handed to the analysis: decoded, prepared, and its spectrum and features made.
int analysisAudio (const std::uint8_t* data, std::size_t size)
{
    const auto file = Environment::get().writeScratchFile ("fuzz.wav", data, size);
    analysis::SampleFeatures features;
    if (features.prepareAnalysisAudio (file, -20.0f).isEmpty())
        analysis::SampleFeatures::computeBandFeatures (features.computeSpectrogramDb());
    return 0;
}
} // namespace quarn_fuzz
