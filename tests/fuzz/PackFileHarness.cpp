#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/content/PackFile.h"
#include "model/SequenceData.h"
#include "platform/PathText.h"

namespace quarn_fuzz
{
// A pack file as the content browser opens it: its keys listed and turned into paths, its
// entries read, and its sequence entries decoded.
int packFile (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    const auto file = environment.writeScratchFile ("fuzz.pack", data, size);

    std::unique_ptr<model::PackFile> pack;
    if (model::PackFile::open (file, pack).failed() || pack == nullptr)
        return 0;

    std::set<juce::String> keys;
    if (pack->getKeys (keys).failed())
        return 0;

    constexpr int maxEntriesRead = 16;
    int entriesRead = 0;
    for (const auto& key : keys)
    {
        if (++entriesRead > maxEntriesRead)
            break;

        platform::PathText::resolveInside (environment.getScratchFolder(), key);

        std::unique_ptr<model::SequenceClip> clip;
        if (key.endsWith ("sequence.model"))
            model::readSequenceDataFromPack (*pack, key, clip);
        else
        {
            juce::MemoryBlock entry;
            pack->getData (key, entry, true);
        }
    }
    return 0;
}
} // namespace quarn_fuzz
