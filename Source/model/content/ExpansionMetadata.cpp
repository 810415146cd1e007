#include "ExpansionMetadata.h"

#include "data/InputGuard.h"
#include "data/VarConversion.h"
#include "model/content/ContentIds.h"

#include <ctime>

namespace model
{
namespace
{
bool isText (const juce::var& value) { return value.isString(); }
bool isInteger (const juce::var& value) { return value.isInt(); }
bool isList (const juce::var& value) { return value.isArray(); }
bool isObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

bool isFilledText (const juce::var& value)
{
    return value.toString().isNotEmpty();
}

bool isDigitsOnly (const juce::String& text)
{
    return text.containsOnly ("0123456789");
}

bool everyElement (const juce::var& list, const MetadataPredicate& rule)
{
    const auto* array = list.getArray();
    return array != nullptr && ! array->isEmpty() && std::all_of (array->begin(), array->end(), rule);
}

// The year is taken in the computer's own time zone, as the pack builder wrote it.
int localYear (const juce::Time& time)
{
    const auto seconds = static_cast<std::time_t> (time.toMilliseconds() / 1000);
    std::tm fields {};
#if JUCE_WINDOWS
    if (localtime_s (&fields, &seconds) != 0)
        return 1900;
#else
    if (localtime_r (&seconds, &fields) == nullptr)
        return 1900;
#endif
    return fields.tm_year + 1900;
}

bool isPlausibleDate (const juce::var& value)
{
    const auto year = localYear (juce::Time::fromISO8601 (value.toString()));
    return year >= 2020 && year <= 2200;
}

bool isImage (const juce::var& element)
{
    return isObject (element) && isFilledText (element["key"]) && isFilledText (element["file"]);
}

bool isEngineRequirement (const juce::var& element)
{
    if (! isObject (element))
        return false;

    juce::StringArray parts;
    parts.addTokens (element["version"].toString(), ".", "");
    return parts.size() == 3 && std::all_of (parts.begin(), parts.end(), isDigitsOnly)
           && isFilledText (element["engine_type"]);
}

bool isAuthor (const juce::var& element)
{
    return isObject (element) && isFilledText (element["name"]);
}

struct Field
{
    const char* name;
    bool (*isRightKind) (const juce::var&);
    bool (*isRightValue) (const juce::var&);
};

constexpr Field fields[] {
    { "last_updated", isText, isPlausibleDate },
    { "version", isInteger, [] (const juce::var& v) { return static_cast<int> (v) >= 10100; } },
    { "schema", isText, [] (const juce::var& v) { return isDigitsOnly (v.toString()); } },
    { "url", isText, [] (const juce::var& v) { return juce::URL::isProbablyAWebsiteURL (v.toString()); } },
    { "name", isText, isFilledText },
    { "images", isList, [] (const juce::var& v) { return everyElement (v, isImage); } },
    { "contentData", isObject, [] (const juce::var& v) { return isFilledText (v["key"]); } },
    { "engine_requirements", isList, [] (const juce::var& v) { return everyElement (v, isEngineRequirement); } },
    { "description", isText, isFilledText },
    { "genres", isList, [] (const juce::var& v) { return everyElement (v, [] (const juce::var& e) { return isText (e) && isFilledText (e); }); } },
    { "author", isList, [] (const juce::var& v) { return everyElement (v, isAuthor); } },
    { "id", isText, isFilledText },
};
} // namespace

juce::String checkMetadataField (const juce::DynamicObject& record,
                                 const juce::Identifier& name,
                                 const MetadataPredicate& isRightKind,
                                 const MetadataPredicate& isRightValue)
{
    if (! record.hasProperty (name))
        return "Missing metadata field: " + name.toString();

    const auto& value = record.getProperty (name);
    if (! isRightKind (value))
        return "Invalid metadata field type: " + name.toString();

    if (isRightValue != nullptr && ! isRightValue (value))
        return "Invalid metadata field value: " + name.toString();

    return {};
}

juce::String readExpansionMetadata (const juce::String& json, juce::ValueTree& metadata)
{
    juce::String guardError;
    const auto parsed = data::InputGuard::parseJson (json, data::inputLimits::serverReply, guardError);
    const auto* record = parsed.getDynamicObject();
    if (record == nullptr)
        return "Invalid metadata [1]";

    for (const auto& field : fields)
    {
        const auto error = checkMetadataField (*record, field.name, field.isRightKind, field.isRightValue);
        if (error.isNotEmpty())
            return error;
    }

    auto tree = data::varToValueTree ("metadata", parsed);
    if (! tree.isValid())
        return "Invalid metadata [2]";

    metadata = tree;
    return {};
}

int getMetadataVersion (const juce::ValueTree& metadata)
{
    if (! metadata.isValid() || ! metadata.hasType (ids::content::metadataType))
        return 0;

    const auto version = static_cast<int> (metadata.getProperty (ids::content::version, -1));
    return version == -1 ? 0 : version;
}

juce::String escapeForRichText (const juce::String& text)
{
    return text.replace ("&", "&amp;")
        .replace ("<", "&lt;")
        .replace (">", "&gt;")
        .replace ("\"", "&quot;")
        .replace ("'", "&#39;");
}
} // namespace model
