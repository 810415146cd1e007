/*
 * Pins down how JSON text describing an expansion is checked and turned into a juce::ValueTree,
 * where an empty string means success and any other result is a message naming the offending
 * member. Several tests start from one record that passes, alter it and send it back through JSON
 * text, so values are judged as the parser returns them. Others call the field check, the version
 * lookup and the escaping directly. The time zone test changes the process-wide TZ variable and
 * has to put it back.
 */
#include "model/content/ExpansionMetadata.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace
{
juce::var validRecord()
{
    return juce::JSON::parse (
        R"({"last_updated":"2023-04-23T10:00:00.000Z","version":10100,"schema":"20230423","url":"https://x.org",
            "name":"X","images":[{"key":"thumbnail","file":"images/cover.jpg"}],"contentData":{"key":"c.exz"},
            "engine_requirements":[{"version":"2.5.8","engine_type":"QRZ"}],"description":"d","genres":["g"],
            "author":[{"name":"a"}],"id":"X"})");
}

// Parses a fresh record on each call, so one case cannot leak into the next. The var refers to a
// shared object, which is why setting the property through getDynamicObject() changes what is
// serialised.
juce::String readWith (const char* key, const juce::var& value, juce::ValueTree& metadata)
{
    auto record = validRecord();
    record.getDynamicObject()->setProperty (key, value);
    return model::readExpansionMetadata (juce::JSON::toString (record), metadata);
}
} // namespace

TEST (ExpansionMetadataRules, EdgeValuesOfEachMember)
{
    struct Case { const char* key; juce::var value; juce::String expected; };
    // 10100.5 comes back from the JSON text as a double and 1 << 40 as a 64-bit integer, so both
    // fail the type check, not the value check. A schema may be empty but not dashed, a fourth
    // version part is refused while an empty middle part passes, and one blank genre spoils a list
    // that also holds a good one.
    const Case cases[] = {
        { "schema", "", "" },
        { "schema", "2023-04-23", "Invalid metadata field value: schema" },
        { "version", juce::var (10100.5), "Invalid metadata field type: version" },
        { "version", juce::var (juce::int64 (1) << 40), "Invalid metadata field type: version" },
        { "last_updated", "2019-06-01T12:00:00Z", "Invalid metadata field value: last_updated" },
        { "last_updated", "2020-06-01T12:00:00Z", "" },
        { "last_updated", "not a date", "Invalid metadata field value: last_updated" },
        { "url", "not a web page", "Invalid metadata field value: url" },
        { "url", "FTP://files", "" },
        { "images", juce::Array<juce::var>(), "Invalid metadata field value: images" },
        { "images", juce::JSON::parse (R"([{"key":"thumbnail","file":""}])"), "Invalid metadata field value: images" },
        { "contentData", juce::JSON::parse ("{}"), "Invalid metadata field value: contentData" },
        { "contentData", "c.exz", "Invalid metadata field type: contentData" },
        { "engine_requirements", juce::JSON::parse (R"([{"version":"2.5.8.1","engine_type":"QRZ"}])"),
          "Invalid metadata field value: engine_requirements" },
        { "engine_requirements", juce::JSON::parse (R"([{"version":"2..8","engine_type":"QRZ"}])"), "" },
        { "engine_requirements", juce::JSON::parse (R"([{"version":"2.5.8","engine_type":""}])"),
          "Invalid metadata field value: engine_requirements" },
        { "engine_requirements", juce::Array<juce::var>(), "Invalid metadata field value: engine_requirements" },
        { "genres", juce::JSON::parse (R"(["rock",""])"), "Invalid metadata field value: genres" },
        { "author", juce::JSON::parse (R"([{"name":""}])"), "Invalid metadata field value: author" },
        { "description", "", "Invalid metadata field value: description" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree metadata;
        EXPECT_EQ (readWith (c.key, c.value, metadata), c.expected) << c.key << " = " << juce::JSON::toString (c.value);
    }
}

TEST (ExpansionMetadataRules, TheFirstFailingMemberInOrderIsReportedAndTheTreeIsKept)
{
    auto record = validRecord();
    // With both members gone only name is reported, because name is checked before id and the
    // first failure ends the reading.
    record.getDynamicObject()->removeProperty ("id");
    record.getDynamicObject()->removeProperty ("name");

    // The foreign type and the marker property would both be lost if a refused record replaced the
    // caller's tree.
    juce::ValueTree metadata ("previous");
    metadata.setProperty ("kept", true, nullptr);
    EXPECT_EQ (model::readExpansionMetadata (juce::JSON::toString (record), metadata), "Missing metadata field: name");
    EXPECT_TRUE (metadata.hasType ("previous"));
    EXPECT_TRUE (metadata["kept"]);
}

TEST (ExpansionMetadataRules, TheTreeCarriesEveryMemberInItsShape)
{
    auto record = validRecord();
    record.getDynamicObject()->setProperty ("extra", "plain");
    record.getDynamicObject()->setProperty ("empty", juce::Array<juce::var>());

    juce::ValueTree metadata;
    ASSERT_EQ (model::readExpansionMetadata (juce::JSON::toString (record), metadata), "");
    EXPECT_TRUE (metadata.hasType ("metadata"));
    EXPECT_EQ (metadata["extra"].toString(), "plain");
    EXPECT_FALSE (metadata.getChildWithName ("empty").isValid());
    EXPECT_TRUE (metadata["version"].isInt());
    // Plain strings in an array become children holding a "value" property, while objects keep
    // their own member names as properties.
    EXPECT_EQ (metadata.getChildWithName ("genres").getChild (0)["value"].toString(), "g");
    EXPECT_EQ (metadata.getChildWithName ("contentData")["key"].toString(), "c.exz");
    EXPECT_EQ (metadata.getChildWithName ("author").getChild (0)["name"].toString(), "a");
}

TEST (ExpansionMetadataRules, CheckingOneMember)
{
    // This reference-counted object lives on the stack, so it must not be wrapped in a juce::var,
    // which would try to delete it.
    juce::DynamicObject record;
    record.setProperty ("n", 3);
    const auto isInt = [] (const juce::var& v) { return v.isInt(); };
    EXPECT_EQ (model::checkMetadataField (record, "m", isInt, nullptr), "Missing metadata field: m");
    EXPECT_EQ (model::checkMetadataField (record, "n", [] (const juce::var& v) { return v.isString(); }, nullptr),
               "Invalid metadata field type: n");
    // The stored 3 passes the type check and then fails 3 > 3; a null value check accepts whatever
    // has the right type.
    EXPECT_EQ (model::checkMetadataField (record, "n", isInt, [] (const juce::var& v) { return int (v) > 3; }),
               "Invalid metadata field value: n");
    EXPECT_EQ (model::checkMetadataField (record, "n", isInt, nullptr), "");
}

TEST (ExpansionMetadataRules, VersionOfATree)
{
    juce::ValueTree metadata ("metadata");
    EXPECT_EQ (model::getMetadataVersion ({}), 0);
    EXPECT_EQ (model::getMetadataVersion (metadata), 0);
    metadata.setProperty ("version", 10101, nullptr);
    EXPECT_EQ (model::getMetadataVersion (metadata), 10101);
    // The version counts only on a tree of type "metadata"; elsewhere the result is 0, as for a
    // missing property.
    EXPECT_EQ (model::getMetadataVersion (juce::ValueTree ("other").setProperty ("version", 10101, nullptr)), 0);
}

TEST (ExpansionMetadataRules, ServerTextCannotBecomeMarkup)
{
    // Each character is escaped once: the ampersand in &lt; must not itself turn into &amp;.
    EXPECT_EQ (model::escapeForRichText ("<script>a & \"b\" 'c'</script>"),
               "&lt;script&gt;a &amp; &quot;b&quot; &#39;c&#39;&lt;/script&gt;");
    EXPECT_EQ (model::escapeForRichText ("plain"), "plain");
}

TEST (ExpansionMetadataRules, TheYearIsTakenInTheLocalTimeZone)
{
    const auto* previous = std::getenv ("TZ");
    // Copied because setenv may invalidate the text getenv returned; afterwards the old pointer
    // serves only as a null test.
    const std::string saved = previous != nullptr ? previous : "";

    // EST5 lies five hours behind UTC, so 00:30 on 1 January 2020 becomes 19:30 on 31 December
    // 2019, a year that is refused.
    setenv ("TZ", "EST5", 1);
    tzset();
    juce::ValueTree metadata;
    const auto westOfUtc = readWith ("last_updated", "2020-01-01T00:30:00Z", metadata);

    // An unset TZ is not the same as an empty one, so the variable is removed if it did not exist
    // before.
    if (previous != nullptr)
        setenv ("TZ", saved.c_str(), 1);
    else
        unsetenv ("TZ");
    tzset();

    EXPECT_EQ (westOfUtc, "Invalid metadata field value: last_updated");
}
