/*
 * Builds the tags of help entries and writes the entries out as content file text, with a
 * placeholder where a body is empty.
 */
#include "view/toolkit/HelpContent.h"

namespace data
{
void HelpContent_Base::setTypeAndId (const juce::String& type, const juce::String& id)
{
    tagType = type;
    tagId = id;
}

void HelpContent_Base::setControlId (const juce::String& sectionId, const juce::String& key)
{
    // The dot joins section and control: "eq" and "gain" give the tag [control:eq.gain].
    setTypeAndId ("control", sectionId + "." + key);
}

juce::String HelpContent_Base::textWithBody (const juce::String& emptyBody) const
{
    return getTag() + "\n" + heading + "\n\n" + (body.isEmpty() ? emptyBody : body) + "\n";
}

juce::String HelpContent_Item::toText() const
{
    return textWithBody ("@todo: control");
}

HelpContent_Section::HelpContent_Section (const juce::String& id)
{
    setTypeAndId ("section", id);
}

juce::String HelpContent_Section::toText() const
{
    return textWithBody ("@todo: section guide");
}
} // namespace data
