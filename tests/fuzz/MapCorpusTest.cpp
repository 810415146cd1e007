#include "MapFileHarness.h"

#include "model/map/MapFileFixtures.h"
#include "model/map/MapFixtures.h"
#include "model/map/SampleMapDatabase.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using quarn_test::TemporaryFolder;

/** A map as the product writes it: analysed data of a few samples, the element's model, and
    the settings. */
void writeProductMap (const juce::File& file)
{
    auto data = quarn_test::makeLibraryData (4);
    data->categoryLabels["kick"] = { 1, 0.25f, -0.5f };
    ASSERT_EQ (analysis::LibraryData::saveToMapFile (file, *data, false).getErrorMessage(), "");

    model::LibraryElement element;
    element.uuid.setValue ("0123456789abcdef0123456789abcdef", nullptr);
    juce::MemoryOutputStream model;
    element.getValueTree().writeToStream (model);

    model::SampleMapDatabase database;
    ASSERT_EQ (database.open (file, true).getErrorMessage(), "");
    ASSERT_EQ (database.saveModel (model.getMemoryBlock()).getErrorMessage(), "");
    ASSERT_EQ (database.setSetting ("uuid", "0123456789abcdef0123456789abcdef").getErrorMessage(), "");
    ASSERT_EQ (database.close().getErrorMessage(), "");
}

/** A product map with one change made through SQL, as a damaged or crafted file holds it. */
struct DamagedMap
{
    const char* name;
    const char* sql;
};

const DamagedMap damagedMaps[] {
    { "crash-version-not-utf8", "UPDATE Settings SET value = CAST(X'C041' AS TEXT) WHERE name = 'version'" },
    { "crash-path-not-utf8", "UPDATE Paths SET path = CAST(X'2F73616D706C6573F0' AS TEXT)" },
    { "crash-file-name-not-utf8", "UPDATE Samples SET file_name = CAST(X'6BC0' AS TEXT) WHERE id = 2" },
    { "crash-sample-id-int64-max", "UPDATE Samples SET id = 9223372036854775807 WHERE id = 4" },
};

// The seeds and the damaged maps of the map fuzzers come from the product's own writer. With
// QUARN_WRITE_MAP_CORPUS naming the corpus folder they are written there; either way each is
// read through the harness the way the fuzzers read it.
TEST (MapFileCorpus, ProductMapsAndTheirDamagedFormsAreReadThroughTheHarness)
{
    TemporaryFolder folder;
    const auto corpusEnvironment = juce::SystemStats::getEnvironmentVariable ("QUARN_WRITE_MAP_CORPUS", {});
    const auto corpus = corpusEnvironment.isNotEmpty() ? juce::File (corpusEnvironment) : juce::File();

    const auto seed = folder.getChildFile ("seed.qnmap2");
    writeProductMap (seed);
    EXPECT_EQ (quarn_fuzz::readMapFileAsTheProductDoes (seed), "");

    const auto image = quarn_fuzz::readDecryptedMapImage (seed);
    ASSERT_GT (image.getSize(), 0u);
    const auto reencrypted = folder.getChildFile ("reencrypted.qnmap2");
    ASSERT_TRUE (quarn_fuzz::writeEncryptedMapImage (reencrypted, static_cast<const std::uint8_t*> (image.getData()), image.getSize()));
    EXPECT_EQ (quarn_fuzz::readMapFileAsTheProductDoes (reencrypted), "");

    if (corpus != juce::File())
    {
        seed.copyFileTo (corpus.getChildFile ("map_pages/seed-product-map"));
        corpus.getChildFile ("map_rows/seed-product-map").replaceWithData (image.getData(), image.getSize());
    }

    for (const auto& damaged : damagedMaps)
    {
        SCOPED_TRACE (damaged.name);
        const auto file = folder.getChildFile (juce::String (damaged.name) + ".qnmap2");
        ASSERT_TRUE (seed.copyFileTo (file));
        quarn_test::openRawMapFile (file)->exec (damaged.sql);

        const auto damagedImage = quarn_fuzz::readDecryptedMapImage (file);
        ASSERT_GT (damagedImage.getSize(), 0u);
        quarn_fuzz::readMapFileAsTheProductDoes (file);

        if (corpus != juce::File())
            corpus.getChildFile ("map_rows/" + juce::String (damaged.name)).replaceWithData (damagedImage.getData(), damagedImage.getSize());
    }
}
} // namespace
