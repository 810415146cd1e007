#include "FuzzEnvironment.h"
#include "FuzzTargets.h"

#include "model/DrumKit.h"
#include "model/content/DrumKitFile.h"
#include "model/ExportPathConfigModel.h"
#include "model/content/PackFile.h"
#include "online/AccountFile.h"

namespace quarn_fuzz
{
// The bytes as the model entry of a kit pack and as a first-generation ".qkd" kit. The pack
// container has a harness of its own; here the kit decoding behind it gets the bytes, and the
// content build's reading of both kits.
int drumKit (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    const auto packFile = environment.getScratchFolder().getChildFile ("fuzz.qdkp");
    packFile.deleteFile();

    std::unique_ptr<model::PackFile> pack;
    if (model::PackFile::create (packFile, "DrumKit", pack).wasOk() && pack != nullptr
        && pack->setData ("drumkit.model", data, size, true).wasOk())
    {
        pack.reset();
        std::unique_ptr<model::DrumKit> kit;
        model::readDrumKitFile (packFile, kit);
        Environment::expectSameContentNode (packFile);
    }

    const auto legacyFolder = environment.getScratchFolder().getChildFile ("DrumKit_Fuzz");
    legacyFolder.createDirectory();
    const auto legacy = legacyFolder.getChildFile ("Fuzz.qkd");
    legacy.replaceWithData (data, size);
    std::unique_ptr<model::DrumKit> legacyKit;
    model::readLegacyDrumKitFile (legacy, legacyKit);
    Environment::expectSameContentNode (legacyFolder);
    return 0;
}

// "ExportPathConfig.dat" as the export settings read it.
int exportConfig (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    std::unique_ptr<model::ExportPathConfigModel> config;
    model::ExportPathConfigModel::loadFromStream (stream, config);
    return 0;
}

// The account file, and the same bytes as a login token whose payload is decoded.
int accountFile (const std::uint8_t* data, std::size_t size)
{
    const auto file = Environment::get().writeScratchFile ("fuzz.account", data, size);
    juce::String loginToken;
    online::readAccountFile (file, loginToken);

    juce::NamedValueSet members;
    online::decodeJwtPayload (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size)), members);
    return 0;
}
} // namespace quarn_fuzz
