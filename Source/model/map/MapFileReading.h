#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace SQLite
{
class Column;
} // namespace SQLite

/** What the tables of a map file share in reading it: its bytes come from outside, so no
    text or count is used before it is checked. */
namespace model::map_file
{
/** The rows one table may hold before the file counts as damaged. */
constexpr int maxRowsPerTable = 1 << 21;

/** The one way a text leaves the map file: its bytes are checked against the size limit
    and for well-formed UTF-8 before anything makes a string of them, since the framework's
    text functions write past their buffers on malformed UTF-8. Returns the reason when the
    text is refused. */
juce::String readText (const SQLite::Column& column, std::string& text);

/** Throws the database wrapper's exception for a damaged file once a table holds more rows
    than maxRowsPerTable. */
void checkRowCount (size_t rows);
} // namespace model::map_file
