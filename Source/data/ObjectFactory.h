#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>

namespace data
{
/** Makes objects of a registered class by type name: one creator per name, the first one
    registered for a name wins. */
template <typename Base, typename... Args>
class ObjectFactory
{
public:
    class CreatorBase
    {
    public:
        virtual ~CreatorBase() = default;
        virtual std::unique_ptr<Base> create (Args... args) const = 0;
    };

    template <typename T>
    class Creator final : public CreatorBase
    {
    public:
        std::unique_ptr<Base> create (Args... args) const override { return std::make_unique<T> (args...); }
    };

    template <typename T>
    void registerType (const juce::String& typeName)
    {
        creators.try_emplace (typeName, std::make_unique<Creator<T>>());
    }

    /** Null when no creator is registered for the name. */
    const CreatorBase* findCreator (const juce::String& typeName) const
    {
        const auto found = creators.find (typeName);
        return found == creators.end() ? nullptr : found->second.get();
    }

    std::unique_ptr<Base> create (const juce::String& typeName, Args... args) const
    {
        if (const auto* creator = findCreator (typeName))
            return creator->create (args...);
        return {};
    }

    size_t size() const noexcept { return creators.size(); }

private:
    std::unordered_map<juce::String, std::unique_ptr<CreatorBase>> creators;
};
} // namespace data
