/*
 * Guesses a drum category from a sample's path by substring search, first in the file name, then
 * in the name of the folder that holds it. Both names get the same clean-up, so a keyword can
 * match only if it is lower case and has no hyphen or underscore. A usable hit becomes a one-hot
 * vector, and an empty vector means no hint.
 */
#include "AnalysisCategories.h"

namespace analysis
{
namespace
{
int lastSeparator (const juce::String& path)
{
    return juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
}

/** The last component of a path without its extension; a dot that opens the component
    (a hidden file's name) is no extension. */
juce::String nameWithoutExtension (const juce::String& path)
{
    // Without a separator the index is -1, so the name starts at 0. A dot in a folder, as in
    // "v1.2/kick", lies before the name and cuts nothing.
    const auto nameStart = lastSeparator (path) + 1;
    const auto dot = path.lastIndexOfChar ('.');
    const auto nameEnd = dot > nameStart ? dot : path.length();
    return path.substring (nameStart, nameEnd);
}

juce::String searchableName (const juce::String& path)
{
    return nameWithoutExtension (path).toLowerCase().replaceCharacter ('-', ' ').replaceCharacter ('_', ' ');
}

int findKeyword (const CategoryKeywords& keywords, const juce::String& name)
{
    // The first hit wins, so list order settles names with several keywords: "ride cymbal" gives 7
    // because "ride" stands before "cymbal".
    for (const auto& [keyword, category] : keywords)
        if (name.contains (keyword))
            return category;

    return ignoredCategory;
}
} // namespace

CategoryKeywords getCategoryKeywords()
{
    return {
        { "kick", 0 },         { "bassdrum", 0 },    { "bass drum", 0 },    { "snare", 1 },
        { "clap", 2 },         { "closed hihat", 3 }, { "closed hat", 3 },  { "closed hh", 3 },
        { "hihat closed", 3 }, { "open hihat", 4 },  { "open hat", 4 },     { "open hh", 4 },
        { "hihat open", 4 },   { "shaker", 5 },      { "tom", 6 },          { "cowbell", 11 },
        { "bell", 11 },        { "conga", 9 },       { "bongo", 9 },        { "djembe", 9 },
        { "rim", 10 },         { "clave", 10 },      { "snap", 10 },        { "click", 10 },
        { "crash", 8 },        { "ride", 7 },        { "cymbal", 8 },
    };
}

juce::String hintCategoryFromFileName (const CategoryKeywords& keywords, const juce::String& samplePath,
                                       std::vector<float>& output)
{
    output.clear();

    auto category = findKeyword (keywords, searchableName (samplePath));

    if (category == ignoredCategory)
    {
        // For "Kicks/01.wav" the name "01" holds no keyword, so "Kicks" is searched and gives 0.
        const auto separator = lastSeparator (samplePath);
        if (separator >= 0)
            category = findKeyword (keywords, searchableName (samplePath.substring (0, separator)));
    }

    // An id outside the vector, which a caller's own list may contain, also ends without a hint.
    if (category < 0 || category >= numCategories)
        return {};

    output.assign ((size_t) numCategories, 0.0f);
    output[(size_t) category] = 1.0f;
    return {};
}
} // namespace analysis
