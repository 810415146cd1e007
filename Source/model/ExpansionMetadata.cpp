/*
 * Accepts or refuses the JSON text that describes an expansion, using one table of required
 * fields. The reader walks the table in order and stops at the first row that fails, so the
 * returned text names one field only. For each row it tests presence, then kind, then the row's
 * own rule. Small predicates for text, digits, lists, versions and dates are combined to build
 * those rules. The parsed object becomes a tree only after all rows have passed.
 */
#include "ExpansionMetadata.h"

#include "data/InputGuard.h"
#include "data/VarConversion.h"

namespace model
{
namespace
{
enum class Kind { text, integer, list, object };

bool hasKind (const juce::var& value, Kind kind)
{
    switch (kind)
    {
        case Kind::text: return value.isString();
        case Kind::integer: return value.isInt() || value.isInt64();
        case Kind::list: return value.isArray();
        case Kind::object: return value.getDynamicObject() != nullptr;
    }
    return false;
}

bool nonEmptyText (const juce::var& value)
{
    return value.isString() && value.toString().isNotEmpty();
}

bool isDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// False for anything that is not a list. all_of is true for an empty list, so allowEmpty alone
// decides that case.
bool everyElement (const juce::var& list, bool allowEmpty, const std::function<bool (const juce::var&)>& rule)
{
    const auto* array = list.getArray();
    if (array == nullptr || (! allowEmpty && array->isEmpty()))
        return false;

    return std::all_of (array->begin(), array->end(), rule);
}

bool isVersionTriple (const juce::var& value)
{
    // "1.2.3" gives three digit groups and passes. "1.2" has too few, and "1..3" fails because its
    // middle group is empty.
    const auto groups = juce::StringArray::fromTokens (value.toString(), ".", "");
    return value.isString() && groups.size() == 3 && std::all_of (groups.begin(), groups.end(), isDigits);
}

bool isPlausibleDate (const juce::var& value)
{
    const auto text = value.toString();
    if (text.length() < 10 || ! isDigits (text.substring (0, 4)))
        return false;

    // Text that cannot be parsed yields the 1970 epoch, which the year range below then refuses.
    const auto year = juce::Time::fromISO8601 (text).getYear();
    return year >= 2020 && year <= 2200;
}

// One row of the table. The rule runs only after the kind has matched, so it may convert the value
// without checking its type again.
struct Field
{
    const char* key;
    Kind kind;
    std::function<bool (const juce::var&)> rule;
};

// Built on the first call and reused. The version rule is a strict comparison: 10100 passes, 10099
// does not.
const std::vector<Field>& fields()
{
    static const std::vector<Field> all {
        { "last_updated", Kind::text, isPlausibleDate },
        { "version", Kind::integer, [] (const juce::var& v) { return static_cast<juce::int64> (v) > 10099; } },
        { "schema", Kind::text, [] (const juce::var& v) { return isDigits (v.toString()); } },
        { "url", Kind::text, [] (const juce::var& v) { return juce::URL::isProbablyAWebsiteURL (v.toString()); } },
        { "name", Kind::text, nonEmptyText },
        { "images", Kind::list,
          [] (const juce::var& v)
          { return everyElement (v, true, [] (const juce::var& e) { return nonEmptyText (e["key"]) && nonEmptyText (e["file"]); }); } },
        { "contentData", Kind::object, [] (const juce::var& v) { return nonEmptyText (v["key"]); } },
        { "engine_requirements", Kind::list,
          [] (const juce::var& v)
          {
              // An empty list is accepted here, but an entry that is present needs both a valid
              // version and an engine type.
              return everyElement (v, true, [] (const juce::var& e)
                                   { return isVersionTriple (e["version"]) && e.hasProperty ("engine_type"); });
          } },
        { "description", Kind::text, nonEmptyText },
        { "genres", Kind::list, [] (const juce::var& v) { return everyElement (v, false, nonEmptyText); } },
        { "author", Kind::list,
          [] (const juce::var& v) { return everyElement (v, false, [] (const juce::var& e) { return nonEmptyText (e["name"]); }); } },
        { "id", Kind::text, nonEmptyText },
    };
    return all;
}
} // namespace

juce::String readExpansionMetadata (const juce::String& json, juce::ValueTree& metadata)
{
    juce::String error;
    const auto parsed = data::InputGuard::parseJson (json, data::inputLimits::serverReply, error);
    auto* object = parsed.getDynamicObject();
    // Catches unparsable text as well as valid JSON whose top level is not an object, such as a
    // list.
    if (object == nullptr)
        return "Invalid metadata [1]";

    for (const auto& field : fields())
    {
        if (! object->hasProperty (field.key))
            return juce::String ("Missing metadata field: ") + field.key;

        const auto& value = object->getProperty (field.key);
        if (! hasKind (value, field.kind))
            return juce::String ("Invalid metadata field type: ") + field.key;

        if (! field.rule (value))
            return juce::String ("Invalid metadata field value: ") + field.key;
    }

    auto tree = data::varToValueTree ("metadata", parsed);
    if (! tree.isValid())
        return "Invalid metadata [2]";

    metadata = tree;
    return {};
}
} // namespace model
