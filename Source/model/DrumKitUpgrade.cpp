#include "DrumKit.h"
#include "Sample.h"
#include "data/InputGuard.h"

#include "data/DataGroupFactory.h"
#include "platform/Folders.h"
#include "platform/PathText.h"

namespace model
{
namespace
{
/** The library id of the map that ships with the program. */
const juce::String builtInLibraryUuid ("0000000000000000000000000000000000");

/** First format: 16 pads and a kit-wide multi-output switch. */
constexpr int version1000 = 1000;
/** Second format: samples of the built-in map stored with relative paths. */
constexpr int version1100 = 1100;
constexpr int version1200 = 1200;
/** Third format: the soloed pad stored as one kit value. */
constexpr int version2021030200 = 2021030200;

constexpr int numOutputPadsOfMultiOutput = 8;

int readVersion (const juce::ValueTree& stored)
{
    return data::InputGuard::storedInt (stored.getProperty (data::DataGroup::schemaVersionKey, 0), 0);
}

bool isStoredKit (const juce::ValueTree& stored)
{
    return stored.isValid() && stored.hasType (ids::drumKit::type);
}

/** One solo value per pad replaces the kit-wide index; an index that names no pad solos nothing. */
void convertSoloIndex (juce::ValueTree& stored)
{
    const int soloIndex = data::InputGuard::storedInt (stored.getProperty (ids::drumKit::soloDrumIndex, -1), -1);

    std::vector<juce::ValueTree> pads;
    for (const auto& child : stored)
        if (child.hasType (ids::sample::type))
            pads.push_back (child);

    if (soloIndex < 0 || soloIndex >= static_cast<int> (pads.size()))
        return;

    for (size_t j = 0; j < pads.size(); ++j)
        pads[j].setProperty (ids::sample::soloState, static_cast<int> (j) == soloIndex ? Sample::soloed : Sample::silencedBySolo,
                             nullptr);
}

/** Runs the steps on the tree in place; the message of the step that refused, else empty. */
juce::String upgradeInPlace (juce::ValueTree& stored)
{
    if (readVersion (stored) == 0)
        stored.setProperty (data::DataGroup::schemaVersionKey, version1000, nullptr);

    if (readVersion (stored) == version1000 && ! DrumKit::upgradeFrom1000 (stored))
        return "Could not upgrade Drumkit from 1000 -> 1100";

    if (readVersion (stored) == version1100 && ! DrumKit::upgradeFrom1100 (stored))
        return "Could not upgrade Drumkit from 1100 -> 1200";

    if (readVersion (stored) == version1200)
        stored.setProperty (data::DataGroup::schemaVersionKey, version2021030200, nullptr);

    if (readVersion (stored) == version2021030200)
    {
        convertSoloIndex (stored);
        stored.setProperty (data::DataGroup::schemaVersionKey, DrumKit::currentSchemaVersion, nullptr);
    }

    return {};
}
} // namespace

juce::File getCommonDataFolder()
{
    const auto allUsers = platform::Folders::getAllUsersData();
    return allUsers == juce::File() ? juce::File() : allUsers.getChildFile ("./Tessarin/Quarn");
}

void DrumKit::updateSchema (juce::String& message, juce::ValueTree& stored)
{
    // The steps work on a copy, so that a step that refuses leaves no half-converted kit behind.
    auto upgraded = stored.createCopy();
    message = upgradeInPlace (upgraded);

    if (message.isEmpty())
        stored.copyPropertiesAndChildrenFrom (upgraded, nullptr);
}

bool DrumKit::upgradeFrom1000 (juce::ValueTree& stored)
{
    if (! isStoredKit (stored))
        return false;

    std::vector<int> padPositions;
    for (int i = 0; i < stored.getNumChildren(); ++i)
        if (stored.getChild (i).hasType (ids::sample::type))
            padPositions.push_back (i);

    const auto numStoredPads = static_cast<int> (padPositions.size());

    if (numStoredPads != numPads)
    {
        // A kit of 16 pads (or none) had no map select pad; otherwise the last pad is the map
        // select pad, and the new pads go before it so that it stays last.
        const auto insertAt = (numStoredPads == 16 || numStoredPads == 0) ? stored.getNumChildren()
                                                                          : padPositions.back();

        for (int i = numStoredPads; i < numPads; ++i)
            stored.addChild (juce::ValueTree (ids::sample::type), insertAt, nullptr);
    }

    if (stored.hasProperty (ids::drumKit::multiAudioOutput))
    {
        const bool multiOutput = stored.getProperty (ids::drumKit::multiAudioOutput);
        stored.removeProperty (ids::drumKit::multiAudioOutput, nullptr);

        if (multiOutput)
        {
            for (int j = 0; j < numOutputPadsOfMultiOutput && j < numStoredPads; ++j)
            {
                auto pad = stored.getChild (padPositions[static_cast<size_t> (j)]);
                if (pad.hasType (ids::sample::type))
                    pad.setProperty (ids::sample::audioOutputChannel, j + 1, nullptr);
            }

            auto last = stored.getChild (stored.getNumChildren() - 1);
            if (last.hasType (ids::sample::type))
                last.setProperty (ids::sample::audioOutputChannel, 0, nullptr);
        }
    }

    stored.setProperty (data::DataGroup::schemaVersionKey, version1100, nullptr);
    return true;
}

bool DrumKit::upgradeFrom1100 (juce::ValueTree& stored)
{
    if (! isStoredKit (stored))
        return false;

    data::forEachValueTreeOfType (stored, ids::sample::type,
                                  [] (juce::ValueTree& sample) { return anchorBuiltInSamplePath (sample); });

    stored.setProperty (data::DataGroup::schemaVersionKey, version1200, nullptr);
    return true;
}

bool DrumKit::anchorBuiltInSamplePath (juce::ValueTree& sample)
{
    if (sample.getProperty (ids::sample::libraryUuid).toString() != builtInLibraryUuid)
        return true;

    const auto storedPath = sample.getProperty (ids::sample::samplePath).toString();

    // Stored kits are outside input: the path may only name a file inside the common folder.
    if (const auto anchored = platform::PathText::resolveInside (getCommonDataFolder(), storedPath))
        sample.setProperty (ids::sample::samplePath, anchored->getFullPathName().replaceCharacter ('\\', '/'), nullptr);

    return true;
}
} // namespace model
