#include "MapFileReading.h"

#include "data/InputGuard.h"
#include "data/InputText.h"
#include "model/map/SampleMapDatabase.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

namespace model::map_file
{
namespace
{
/** The texts of one row a map file may hold before it counts as damaged. */
constexpr data::InputLimits textLimits { size_t (64) << 10, 0, 0 };

[[noreturn]] void throwCorrupt (const juce::String& reason)
{
    throw SQLite::Exception ((juce::String (SampleMapDatabase::corruptMessage) + ": " + reason).toStdString());
}
} // namespace

juce::String readText (const SQLite::Column& column, std::string& text)
{
    text.clear();

    if (column.isNull())
        return {};

    // The text pointer first, then its length: SQLite may convert the value on the first call.
    const auto* bytes = column.getText (nullptr);
    const auto numBytes = size_t (std::max (0, column.getBytes()));

    if (auto problem = data::InputText::check (bytes, numBytes, textLimits); problem.isNotEmpty())
        return problem;

    text.assign (bytes != nullptr ? bytes : "", numBytes);
    return {};
}

void checkRowCount (size_t rows)
{
    if (rows > size_t (maxRowsPerTable))
        throwCorrupt ("too many rows");
}
} // namespace model::map_file
