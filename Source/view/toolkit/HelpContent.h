#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace data
{
/** One entry of a help content file: its tag (type and id), heading and body. Content
    objects are always destroyed through their own type. */
class HelpContent_Base
{
public:
    juce::String getTag() const { return "[" + tagType + ":" + tagId + "]"; }

    void setTypeAndId (const juce::String& type, const juce::String& id);
    void setControlId (const juce::String& sectionId, const juce::String& key);
    void setHeading (const juce::String& text) { heading = text; }
    void setBody (const juce::String& text) { body = text; }
    void setOption (bool shouldBeOn) { option = shouldBeOn; }

    const juce::String& getTagType() const noexcept { return tagType; }
    const juce::String& getTagId() const noexcept { return tagId; }
    const juce::String& getHeading() const noexcept { return heading; }
    const juce::String& getBody() const noexcept { return body; }
    bool getOption() const noexcept { return option; }
    bool hasTagId (const juce::String& id) const { return tagId == id; }

    /** The entry as content file text. */
    virtual juce::String toText() const = 0;

protected:
    HelpContent_Base() = default;
    HelpContent_Base (const HelpContent_Base&) = default;
    HelpContent_Base& operator= (const HelpContent_Base&) = default;
    ~HelpContent_Base() = default;

    juce::String textWithBody (const juce::String& emptyBody) const;

    juce::String tagType;
    juce::String tagId;
    juce::String heading;
    juce::String body;
    bool option = true;
};

/** The text of one control of a section. */
class HelpContent_Item final : public HelpContent_Base
{
public:
    void setSubItem (bool shouldBeSubItem) { isSubItem = shouldBeSubItem; }
    bool getSubItem() const noexcept { return isSubItem; }

    juce::String toText() const override;

private:
    bool isSubItem = false;
};

/** A section's guide text and its controls' texts, in the order of their tags. */
class HelpContent_Section final : public HelpContent_Base
{
public:
    explicit HelpContent_Section (const juce::String& id);

    std::vector<HelpContent_Item>& getItems() noexcept { return items; }
    const std::vector<HelpContent_Item>& getItems() const noexcept { return items; }

    juce::String toText() const override;

private:
    std::vector<HelpContent_Item> items;
};
} // namespace data
