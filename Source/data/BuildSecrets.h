#pragma once

#include <string>

namespace data
{
/** The keys set when the program is built (QUARN_MAP_FILE_KEY, QUARN_SERVICE_KEY,
    QUARN_NOTIFICATIONS_API_KEY, QUARN_STRING_CONSTANT_KEY,
    QUARN_RESULTS_CONTAINER_KEY). Each is the default of the one
    setting that holds it; the text is put together only when asked for and never logged. */
enum class BuildSecret
{
    mapFileKey,
    serviceKey,
    notificationsApiKey,
    stringConstantKey,
    resultsContainerKey
};

std::string getBuildSecret (BuildSecret which);
} // namespace data
