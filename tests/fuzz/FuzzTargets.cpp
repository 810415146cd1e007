/*
 * Ties each harness function to its name in one table, from which the corpus replay test takes
 * both the folder to read and the function to run on its files.
 */
#include "FuzzTargets.h"

namespace quarn_fuzz
{
const std::vector<Target>& allTargets()
{
    // Built on the first call, so it does not depend on the order in which statics of other files
    // are set up. The names also become GoogleTest parameter names, so each must be unique and use
    // only letters, digits and underscores.
    static const std::vector<Target> targets {
        { "host_state", hostState },
        { "sequence_data", sequenceData },
        { "midi_import", midiImport },
        { "pack_file", packFile },
        { "sample_cache", sampleCache },
        { "settings", settings },
        { "drum_kit", drumKit },
        { "export_config", exportConfig },
        { "account_file", accountFile },
        { "sample_analysis", sampleAnalysis },
        { "pack_schema", packSchema },
        { "map_rows", mapRows },
        { "map_pages", mapPages },
        { "loop_file", loopFile },
        { "content_database", contentDatabase },
        { "content_table", contentTable },
        { "expansion_installer", expansionInstaller },
        { "server_answer", serverAnswer },
        { "help_content", helpContent },
        { "notifications_file", notificationsFile },
        { "tsne_input", tsneInput },
        { "analysis_audio", analysisAudio },
        { "store_thumbnail", storeThumbnail },
        { "outside_image", outsideImage },
        { "photo_answer", photoAnswer },
        { "pad_audio", padAudio },
        { "content_names", contentNames },
        { "installer_names", installerNames },
        { "map_journal", mapJournal },
    };
    return targets;
}
} // namespace quarn_fuzz
