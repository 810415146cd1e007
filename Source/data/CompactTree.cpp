#include "CompactTree.h"

#include "CompactTreeFormat.h"

#include "data/BackgroundJob.h"

#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace data::compact_tree
{
namespace
{
juce::String truncated() { return "The data is truncated or damaged."; }

juce::String nestedTooDeep (const InputLimits& limits)
{
    return "Data is nested more than " + juce::String (limits.maxDepth) + " levels deep.";
}

/** The stored bytes, read with every count, index and length checked against what remains,
    so that nothing is reserved before the bytes it stands for are known to exist. */
struct Cursor
{
    const std::uint8_t* next;
    const std::uint8_t* end;

    size_t remaining() const noexcept { return static_cast<size_t> (end - next); }

    bool readNumber (std::uint64_t& value) noexcept
    {
        // Most stored numbers (indexes into the tables, counts) fit in one byte.
        if (next != end && *next < 0x80)
        {
            value = *next++;
            return true;
        }

        value = 0;
        for (int shift = 0; shift < 64; shift += 7)
        {
            if (next == end)
                return false;
            const auto byte = *next++;
            value |= static_cast<std::uint64_t> (byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }

    /** A count of elements that take at least one byte each. */
    bool readCount (std::uint32_t& count, const InputLimits& limits) noexcept
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value > static_cast<std::uint64_t> (limits.maxCount) || value > remaining())
            return false;
        count = static_cast<std::uint32_t> (value);
        return true;
    }

    bool readLength (size_t& length) noexcept
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value > remaining())
            return false;
        length = static_cast<size_t> (value);
        return true;
    }

    bool readIndex (std::uint32_t& index, size_t tableSize) noexcept
    {
        std::uint64_t value = 0;
        if (! readNumber (value) || value >= tableSize)
            return false;
        index = static_cast<std::uint32_t> (value);
        return true;
    }
};

/** The names and texts of a stored tree. The current form's names are all made identifiers
    as the table is read; the first form's table also holds values, so its names become
    identifiers as they are first used, never making one of a value text. */
class Tables
{
public:
    bool read (Cursor& in, std::uint8_t version, const InputLimits& limits)
    {
        if (version == singleTableVersion)
        {
            namesAreTexts = true;
            if (! readTexts (in, limits, texts))
                return false;
            names.resize (texts.size());
            return true;
        }

        std::vector<juce::var> nameTexts;
        if (! readTexts (in, limits, nameTexts) || ! readTexts (in, limits, texts))
            return false;
        names.reserve (nameTexts.size());
        for (const auto& name : nameTexts)
        {
            if (name.toString().isEmpty())
                return false;
            names.emplace_back (name.toString());
        }
        return true;
    }

    /** Types and property names are never empty. Only the first form's table changes as it is
        read, and trees of that form are always read whole, so a table that deferred children
        read later is never written to. */
    const juce::Identifier* readName (Cursor& in) const
    {
        std::uint32_t index = 0;
        if (! in.readIndex (index, names.size()))
            return nullptr;
        if (namesAreTexts && names[index].isNull())
        {
            if (texts[index].toString().isEmpty())
                return nullptr;
            names[index] = juce::Identifier (texts[index].toString());
        }
        return &names[index];
    }

    bool isFirstForm() const noexcept { return namesAreTexts; }

    /** Kept as values, so that a node's property copies the text's value without making one. */
    const juce::var* readText (Cursor& in) const
    {
        std::uint32_t index = 0;
        return in.readIndex (index, texts.size()) ? &texts[index] : nullptr;
    }

private:
    static bool readTexts (Cursor& in, const InputLimits& limits, std::vector<juce::var>& out)
    {
        std::uint32_t count = 0;
        if (! in.readCount (count, limits))
            return false;

        out.reserve (count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            size_t length = 0;
            if (! in.readLength (length) || std::memchr (in.next, 0, length) != nullptr || ! InputGuard::isValidUtf8 (in.next, length))
                return false;
            // The framework reads the first byte of a text even when it is empty: at the end
            // of the data that byte is past it.
            const auto* start = reinterpret_cast<const char*> (in.next);
            out.push_back (length == 0 ? juce::String() : juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + length)));
            in.next += length;
        }
        return true;
    }

    std::vector<juce::var> texts;
    mutable std::vector<juce::Identifier> names;
    bool namesAreTexts = false;
};

/** What a tree's deferred children are read from, shared by all of them. */
struct Source
{
    std::shared_ptr<const juce::MemoryBlock> bytes;
    InputLimits limits;
    Tables tables;
};

/** The stored bytes of a large content tree (40 MB at 200,000 items) go back to the system in
    one free, with the tables' texts beside them, when the last node reading from them goes: a
    dropped tree's last kit held the message thread for 25-70 ms there. They are plain data that
    no node refers to any more, so a job thread frees them; a small source is freed at once. */
void freeSource (Source* source)
{
    constexpr size_t largeSource = 1 << 20;
    if (source->bytes != nullptr && source->bytes->getSize() >= largeSource)
    {
        if (auto* jobs = JobThreads::getInstanceWithoutCreating())
        {
            // Held by the job itself, so that a job never started at the quit still frees them.
            jobs->run (
                "Free a stored tree's bytes", [held = std::shared_ptr<Source> (source)]() mutable { held.reset(); },
                JobLane::compute);
            return;
        }
    }

    delete source;
}

std::shared_ptr<Source> makeSource()
{
    return std::shared_ptr<Source> (new Source(), freeSource);
}
} // namespace

const juce::Identifier deferredKey ("deferred_children");

/** The stored children of one node: where they lie in the source, how many there are and how
    deep their parent is, for the depth limit. Never changes once made, so copies of a node on
    any thread may share it. */
class DeferredChildren : public juce::ReferenceCountedObject
{
public:
    DeferredChildren (std::shared_ptr<const Source> sourceToUse, size_t beginToUse, size_t endToUse,
                      std::uint32_t numChildrenToUse, int parentDepthToUse)
        : source (std::move (sourceToUse)), begin (beginToUse), end (endToUse),
          numChildren (numChildrenToUse), parentDepth (parentDepthToUse)
    {
    }

    Cursor getCursor() const noexcept
    {
        const auto* data = static_cast<const std::uint8_t*> (source->bytes->getData());
        return { data + begin, data + end };
    }

    const std::shared_ptr<const Source> source;
    const size_t begin, end;
    const std::uint32_t numChildren;
    const int parentDepth;
};

DeferredChildren* getDeferred (const juce::ValueTree& node)
{
    if (const auto* value = node.getPropertyPointer (deferredKey))
        return dynamic_cast<DeferredChildren*> (value->getObject());
    return nullptr;
}

namespace
{
/** A node as read, before its children, which follow it. */
struct NodeStart
{
    juce::ValueTree node;
    std::uint32_t numChildren = 0;
};

class NodeReader
{
    struct Property
    {
        const juce::Identifier* name = nullptr;
        const juce::var* shared = nullptr;
        juce::var own;

        const juce::var& value() const noexcept { return shared != nullptr ? *shared : own; }
    };

public:
    NodeReader (const Tables& tablesToUse, const InputLimits& limitsToUse)
        : tables (tablesToUse), limits (limitsToUse)
    {
    }

    /** From now on the children of nodes of these types are checked but left in the source. */
    void deferChildrenOf (std::vector<juce::Identifier> types, std::shared_ptr<const Source> sourceToUse)
    {
        deferredTypes = std::move (types);
        source = std::move (sourceToUse);
    }

    /** Reads a node's type, properties and number of children; makes the node only when asked. */
    bool readNode (Cursor& in, NodeStart& start, bool make = true)
    {
        const auto* type = tables.readName (in);
        std::uint32_t numProperties = 0;
        if (type == nullptr || ! in.readCount (numProperties, limits))
            return false;

        for (std::uint32_t i = 0; i < numProperties; ++i)
        {
            if (i == properties.size())
                properties.emplace_back();
            auto& property = properties[i];
            property.name = tables.readName (in);
            if (property.name == nullptr || ! readProperty (in, property))
                return false;
        }
        numRead = numProperties;

        if (! in.readCount (start.numChildren, limits))
            return false;

        lastType = type;
        if (make)
            start.node = makeNode (*type);
        return true;
    }

    const juce::Identifier& getLastType() const noexcept { return *lastType; }

    /** The last read node's value of a property: its last, as a node made of it would hold. */
    const juce::var* findLastProperty (const juce::Identifier& name) const noexcept
    {
        for (auto i = numRead; i > 0; --i)
            if (*properties[i - 1].name == name)
                return &properties[i - 1].value();
        return nullptr;
    }

    /** A text value is the table's own value, shared rather than copied. */
    bool readProperty (Cursor& in, Property& property)
    {
        property.shared = nullptr;
        if (in.next != in.end && *in.next == tagText)
        {
            ++in.next;
            property.shared = tables.readText (in);
            return property.shared != nullptr;
        }
        return readValue (in, property.own, 0);
    }

    /** Reads all that lies beneath a node at the given depth (the root's is one). Each child
        is appended before its own children arrive, so that adding it tells only its
        ancestors' listeners, not every node beneath it. */
    bool readDescendants (Cursor& in, const NodeStart& top, int topDepth, juce::String& error)
    {
        struct Level
        {
            juce::ValueTree node;
            std::uint32_t remaining;
        };
        std::vector<Level> open;
        open.push_back ({ top.node, top.numChildren });

        NodeStart child;
        while (! open.empty())
        {
            auto& parent = open.back();
            if (parent.remaining == 0)
            {
                open.pop_back();
                continue;
            }
            --parent.remaining;

            if (static_cast<size_t> (topDepth) + open.size() > static_cast<size_t> (limits.maxDepth))
                return fail (error, nestedTooDeep (limits));

            if (! readNode (in, child))
                return fail (error, truncated());

            parent.node.appendChild (child.node, nullptr);
            if (child.numChildren == 0)
                continue;

            const auto childDepth = topDepth + static_cast<int> (open.size());
            // A stored property of the marker's name keeps the node whole rather than being lost.
            if (isDeferredType (child.node.getType()) && ! child.node.hasProperty (deferredKey))
            {
                if (! deferChildren (in, child, childDepth, error))
                    return false;
                continue;
            }
            open.push_back ({ std::move (child.node), child.numChildren });
        }
        return true;
    }

    /** Checks all that lies beneath a node as readDescendants would, making nothing and keeping
        no value: nine in ten of a large content tree's nodes are only checked as it loads. */
    bool skipDescendants (Cursor& in, std::uint32_t numChildren, int topDepth, juce::String& error)
    {
        std::vector<std::uint32_t> open { numChildren };
        while (! open.empty())
        {
            if (open.back() == 0)
            {
                open.pop_back();
                continue;
            }
            --open.back();

            if (static_cast<size_t> (topDepth) + open.size() > static_cast<size_t> (limits.maxDepth))
                return fail (error, nestedTooDeep (limits));

            std::uint32_t grandChildren = 0;
            if (! checkNode (in, grandChildren))
                return fail (error, truncated());

            if (grandChildren > 0)
                open.push_back (grandChildren);
        }
        return true;
    }

    static bool fail (juce::String& error, const juce::String& reason)
    {
        error = reason;
        return false;
    }

private:
    /** What readNode accepts, checked without reading the values. */
    bool checkNode (Cursor& in, std::uint32_t& numChildren) const
    {
        std::uint32_t numProperties = 0;
        if (tables.readName (in) == nullptr || ! in.readCount (numProperties, limits))
            return false;

        for (std::uint32_t i = 0; i < numProperties; ++i)
            if (tables.readName (in) == nullptr || ! checkValue (in, 0))
                return false;

        return in.readCount (numChildren, limits);
    }

    /** What readValue accepts, making no value. */
    bool checkValue (Cursor& in, int depth) const
    {
        if (in.next == in.end)
            return false;

        std::uint64_t raw = 0;
        switch (*in.next++)
        {
            case tagVoid:
            case tagTrue:
            case tagFalse:
                return true;
            case tagInt:
            {
                if (! in.readNumber (raw))
                    return false;
                const auto number = unzigzag (raw);
                return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
            }
            case tagInt64:
                return in.readNumber (raw);
            case tagDouble:
                if (in.remaining() < 8)
                    return false;
                in.next += 8;
                return true;
            case tagText:
                return tables.readText (in) != nullptr;
            case tagArray:
            {
                std::uint32_t count = 0;
                if (depth + 1 >= limits.maxDepth || ! in.readCount (count, limits))
                    return false;
                for (std::uint32_t i = 0; i < count; ++i)
                    if (! checkValue (in, depth + 1))
                        return false;
                return true;
            }
            case tagBinary:
            {
                size_t length = 0;
                if (! in.readLength (length))
                    return false;
                in.next += length;
                return true;
            }
            default:
                return false;
        }
    }

    bool isDeferredType (const juce::Identifier& type) const noexcept
    {
        return source != nullptr && std::find (deferredTypes.begin(), deferredTypes.end(), type) != deferredTypes.end();
    }

    bool deferChildren (Cursor& in, NodeStart& node, int depth, juce::String& error)
    {
        const auto* base = static_cast<const std::uint8_t*> (source->bytes->getData());
        const auto begin = static_cast<size_t> (in.next - base);
        if (! skipDescendants (in, node.numChildren, depth, error))
            return false;

        const auto end = static_cast<size_t> (in.next - base);
        node.node.setProperty (deferredKey, new DeferredChildren (source, begin, end, node.numChildren, depth), nullptr);
        return true;
    }

    bool hasRepeatedName() const
    {
        for (size_t i = 1; i < numRead; ++i)
            for (size_t j = 0; j < i; ++j)
                if (*properties[i].name == *properties[j].name)
                    return true;
        return false;
    }

    /** A name stored twice keeps its first place and its last value, as the framework's own
        reader leaves it. Done here rather than by setting each property, which would compare
        the values (and the framework's comparison of two empty binary values is undefined). */
    void keepLastValueOfEachName()
    {
        if (numRead <= 4 && ! hasRepeatedName())
            return;

        std::unordered_map<const void*, size_t> placeOfName;
        std::vector<Property> unique;
        for (size_t i = 0; i < numRead; ++i)
        {
            auto& property = properties[i];
            const auto [place, isNew] = placeOfName.emplace (property.name->getCharPointer().getAddress(), unique.size());
            if (isNew)
            {
                unique.push_back (std::move (property));
            }
            else
            {
                unique[place->second].shared = property.shared;
                unique[place->second].own = std::move (property.own);
            }
        }
        numRead = unique.size();
        properties = std::move (unique);
    }

    /** Each property is set once on a node that has no listeners or parent yet: its name and
        value are copied straight into the node's list, with no list or value in between. */
    juce::ValueTree makeNode (const juce::Identifier& type)
    {
        keepLastValueOfEachName();

        juce::ValueTree node (type);
        for (size_t i = 0; i < numRead; ++i)
            node.setProperty (*properties[i].name, properties[i].value(), nullptr);
        return node;
    }

    bool readValue (Cursor& in, juce::var& value, int depth)
    {
        if (in.next == in.end)
            return false;

        switch (*in.next++)
        {
            case tagVoid:  value = juce::var(); return true;
            case tagTrue:  value = true; return true;
            case tagFalse: value = false; return true;
            case tagInt:
            {
                std::uint64_t raw = 0;
                if (! in.readNumber (raw))
                    return false;
                const auto number = unzigzag (raw);
                if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                    return false;
                value = static_cast<int> (number);
                return true;
            }
            case tagInt64:
            {
                std::uint64_t raw = 0;
                if (! in.readNumber (raw))
                    return false;
                value = static_cast<juce::int64> (unzigzag (raw));
                return true;
            }
            case tagDouble:
            {
                if (in.remaining() < 8)
                    return false;
                std::uint64_t bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits |= static_cast<std::uint64_t> (in.next[i]) << (8 * i);
                in.next += 8;
                double number = 0;
                std::memcpy (&number, &bits, sizeof (number));
                value = number;
                return true;
            }
            case tagText:
            {
                const auto* text = tables.readText (in);
                if (text == nullptr)
                    return false;
                value = *text;
                return true;
            }
            case tagArray:
            {
                std::uint32_t count = 0;
                if (depth + 1 >= limits.maxDepth || ! in.readCount (count, limits))
                    return false;
                juce::Array<juce::var> elements;
                elements.ensureStorageAllocated (static_cast<int> (count));
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    juce::var element;
                    if (! readValue (in, element, depth + 1))
                        return false;
                    elements.add (std::move (element));
                }
                value = std::move (elements);
                return true;
            }
            case tagBinary:
            {
                size_t length = 0;
                if (! in.readLength (length))
                    return false;
                value = juce::var (in.next, length);
                in.next += length;
                return true;
            }
            default:
                return false;
        }
    }

    const Tables& tables;
    const InputLimits& limits;
    std::vector<Property> properties;
    size_t numRead = 0;
    const juce::Identifier* lastType = nullptr;
    std::vector<juce::Identifier> deferredTypes;
    std::shared_ptr<const Source> source;
};

/** A child read by a NodeReader without making it, as forEachDeferredChild shows it. */
class ReadChild : public StoredNode
{
public:
    explicit ReadChild (const NodeReader& readerToUse) : reader (readerToUse) {}
    const juce::Identifier& getType() const override { return reader.getLastType(); }
    const juce::var* getProperty (const juce::Identifier& name) const override { return reader.findLastProperty (name); }

private:
    const NodeReader& reader;
};
} // namespace

std::vector<juce::ValueTree> makeDeferredChildren (const DeferredChildren& deferred)
{
    auto in = deferred.getCursor();
    NodeReader reader (deferred.source->tables, deferred.source->limits);
    std::vector<juce::ValueTree> children;
    children.reserve (deferred.numChildren);

    juce::String error;
    NodeStart child;
    for (std::uint32_t i = 0; i < deferred.numChildren; ++i)
    {
        if (! reader.readNode (in, child)
            || (child.numChildren > 0 && ! reader.readDescendants (in, child, deferred.parentDepth + 1, error)))
        {
            jassertfalse;
            return {};
        }
        children.push_back (std::move (child.node));
    }

    jassert (in.next == in.end);
    return children;
}

namespace
{
juce::ValueTree readTree (const std::uint8_t* data, size_t numBytes, const InputLimits& limits, juce::String& error,
                          std::shared_ptr<Source> source, const std::vector<juce::Identifier>& deferredTypes)
{
    Cursor in { data, data + numBytes };
    if (numBytes < sizeof (header) + 1 || std::memcmp (data, header, sizeof (header)) != 0)
    {
        error = "The data is not a stored tree.";
        return {};
    }
    in.next += sizeof (header);
    const auto version = *in.next++;
    if (version != singleTableVersion && version != formatVersion)
    {
        error = "The tree was stored by a newer version.";
        return {};
    }

    if (source == nullptr)
        source = makeSource();

    auto& tables = source->tables;
    NodeReader reader (tables, limits);
    NodeStart root;
    if (! tables.read (in, version, limits) || ! reader.readNode (in, root))
    {
        error = truncated();
        return {};
    }

    if (source->bytes != nullptr && ! tables.isFirstForm() && ! deferredTypes.empty())
        reader.deferChildrenOf (deferredTypes, source);

    if (root.numChildren > 0 && ! reader.readDescendants (in, root, 1, error))
        return {};

    if (in.next != in.end)
    {
        error = "The data goes on after its tree.";
        return {};
    }
    return root.node;
}
} // namespace

bool hasHeader (const void* data, size_t numBytes) noexcept
{
    return data != nullptr && numBytes >= sizeof (header) && std::memcmp (data, header, sizeof (header)) == 0;
}

juce::ValueTree read (const void* data, size_t numBytes, const InputLimits& limits, juce::String& error)
{
    error.clear();
    if (data == nullptr || numBytes == 0)
    {
        error = "The data is empty.";
        return {};
    }
    return readTree (static_cast<const std::uint8_t*> (data), numBytes, limits, error, nullptr, {});
}

juce::ValueTree readDeferring (std::shared_ptr<const juce::MemoryBlock> bytes, const InputLimits& limits,
                               const std::vector<juce::Identifier>& deferredTypes, juce::String& error)
{
    error.clear();
    if (bytes == nullptr || bytes->isEmpty())
    {
        error = "The data is empty.";
        return {};
    }

    auto source = makeSource();
    source->bytes = bytes;
    source->limits = limits;
    return readTree (static_cast<const std::uint8_t*> (bytes->getData()), bytes->getSize(), source->limits, error, source,
                     deferredTypes);
}

bool hasDeferredChildren (const juce::ValueTree& node)
{
    return getDeferred (node) != nullptr;
}

bool readDeferredChildren (juce::ValueTree& node)
{
    const juce::ReferenceCountedObjectPtr<DeferredChildren> deferred (getDeferred (node));
    if (deferred == nullptr)
        return false;

    const auto children = makeDeferredChildren (*deferred);
    // Gone first, so that a listener hearing of a child finds nothing left to read.
    node.removeProperty (deferredKey, nullptr);
    for (size_t i = 0; i < children.size(); ++i)
        node.addChild (children[i], static_cast<int> (i), nullptr);
    return true;
}

void readAllDeferredChildren (juce::ValueTree& tree)
{
    readDeferredChildren (tree);
    for (auto child : tree)
        readAllDeferredChildren (child);
}

std::vector<juce::ValueTree> makeChildren (const juce::ValueTree& node)
{
    std::vector<juce::ValueTree> children;
    if (const auto* deferred = getDeferred (node))
        children = makeDeferredChildren (*deferred);
    for (const auto& child : node)
        children.push_back (child);
    return children;
}

void forEachDeferredChild (const juce::ValueTree& node, const std::function<void (const StoredNode&)>& visit)
{
    const juce::ReferenceCountedObjectPtr<DeferredChildren> deferred (getDeferred (node));
    if (deferred == nullptr)
        return;

    auto in = deferred->getCursor();
    NodeReader reader (deferred->source->tables, deferred->source->limits);
    const ReadChild child (reader);
    juce::String error;
    NodeStart start;
    for (std::uint32_t i = 0; i < deferred->numChildren; ++i)
    {
        if (! reader.readNode (in, start, false))
        {
            jassertfalse;
            return;
        }

        // The child's values live in the reader only until it reads the next node.
        visit (child);

        if (start.numChildren > 0 && ! reader.skipDescendants (in, start.numChildren, deferred->parentDepth + 1, error))
        {
            jassertfalse;
            return;
        }
    }
}
} // namespace data::compact_tree
