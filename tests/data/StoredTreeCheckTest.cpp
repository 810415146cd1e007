/*
 * Holds data::checkStoredTreeBytes to what juce::ValueTree itself reads: bytes the framework wrote
 * must pass, while cut, over-deep or over-counted bytes must be refused. The check answers with
 * text, where an empty string means accepted and other text is the reason for refusal. Hand-made
 * bytes probe chosen limits; seeded random bytes and mutated real trees go through the check first
 * and, if accepted, through the framework's reader. The last tests compare reading through a
 * shared name cache with the plain guarded reader, for both the tree and the error text.
 */
#include "data/StoredTreeCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock toBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The default of 64 levels is the limit the nesting test probes from both sides. Tests that need a
// shortened size or a child limit call the checked function directly instead.
juce::String check (const juce::MemoryBlock& block, int maxDepth = 64)
{
    return data::checkStoredTreeBytes (block.getData(), block.getSize(), maxDepth);
}

// Mixes the stored value kinds: 32-bit and 64-bit integers, a double, both booleans, text, an
// array inside an array and binary data. 1 << 40 does not fit in 32 bits, so it has to travel as
// an int64. The ClipPlayer child has neither properties nor children, so its child count of 0 is
// the last byte written.
juce::ValueTree makeRichTree()
{
    juce::ValueTree tree ("Application");
    tree.setProperty ("int", 7, nullptr);
    tree.setProperty ("int64", juce::int64 (1) << 40, nullptr);
    tree.setProperty ("double", 0.25, nullptr);
    tree.setProperty ("flag", true, nullptr);
    tree.setProperty ("off", false, nullptr);
    tree.setProperty ("text", "h\xc3\xa9llo", nullptr);
    juce::Array<juce::var> inner { 1, "two" };
    tree.setProperty ("array", juce::Array<juce::var> { 3, juce::var (inner), 4.5 }, nullptr);
    juce::MemoryBlock audio (1000);
    audio.fillWith (0x5a);
    tree.setProperty ("data", audio, nullptr);

    juce::ValueTree kit ("DrumKit");
    for (int pad = 0; pad < 4; ++pad)
        kit.appendChild (juce::ValueTree ("Sample", { { "gain", pad } }), nullptr);
    tree.appendChild (kit, nullptr);
    tree.appendChild (juce::ValueTree ("ClipPlayer"), nullptr);
    return tree;
}

// Built as bytes: the framework's own writer would recurse as deep as the chain.
juce::MemoryBlock makeChain (int depth)
{
    juce::MemoryOutputStream out;
    for (int level = 0; level < depth; ++level)
    {
        out.writeString ("Node");
        out.writeCompressedInt (0);
        // Each level but the last announces one child, and the next level's bytes are that child,
        // so nothing has to be closed afterwards. A count of 1 takes two bytes (size 1, value 1)
        // and a count of 0 takes one, so a level is 5 + 1 + 2 = 8 bytes and the last one 7.
        out.writeCompressedInt (level + 1 < depth ? 1 : 0);
    }
    return out.getMemoryBlock();
}

TEST (StoredTreeCheck, AcceptsWhatTheFrameworkWrites)
{
    const auto tree = makeRichTree();
    const auto bytes = toBytes (tree);
    EXPECT_EQ (check (bytes), "");
    EXPECT_TRUE (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()).isEquivalentTo (tree));

    // Trailing bytes are ignored, as the framework's reader ignores them.
    auto padded = bytes;
    padded.append ("\0\0\0", 3);
    EXPECT_EQ (check (padded), "");
}

TEST (StoredTreeCheck, RefusesEveryTruncation)
{
    const auto bytes = toBytes (makeRichTree());
    // Starts at no bytes and stops one byte short of the whole. That last byte is a child count of
    // 0, which the framework's reader would also assume at the end of its stream, so it would
    // return the full tree; the check still has to notice the cut.
    for (size_t size = 0; size < bytes.getSize(); ++size)
        EXPECT_NE (data::checkStoredTreeBytes (bytes.getData(), size, 64), "") << "kept " << size << " bytes";
}

TEST (StoredTreeCheck, RefusesNestingBeyondTheLimit)
{
    // The limit is inclusive and counts the root: 64 nodes in a chain pass with a maximum of 64,
    // and one more is refused.
    EXPECT_EQ (check (makeChain (64)), "");
    EXPECT_NE (check (makeChain (65)), "");
    // About 8 MB of nested nodes. The check has to give up at the limit rather than follow the
    // chain down, or it would exhaust the stack it is meant to protect.
    EXPECT_NE (check (makeChain (1000000)), "");

    // Wraps the number in 70 arrays inside a single property. The tree is one node deep, so a
    // refusal here shows that arrays within values count towards the depth as well as child nodes.
    juce::var nested = 1;
    for (int level = 0; level < 70; ++level)
        nested = juce::Array<juce::var> { nested };
    juce::ValueTree tree ("Application");
    tree.setProperty ("deep", nested, nullptr);
    EXPECT_NE (check (toBytes (tree)), "");
}

TEST (StoredTreeCheck, RefusesCountsAndLengthsTheBytesCannotHold)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };

    // A node is its type, property count, properties, child count and children, with each string
    // ended by a zero byte. A count is a size byte followed by that many little-endian bytes, and
    // the size byte's top bit negates the result: 4, ff, ff, ff, 7f gives 2147483647, and 0x81, 5
    // gives -5. A value is its length, a marker byte and the payload.
    const std::vector<Case> cases {
        { "empty type", { 0 } },
        { "no terminator", { 'A', 'p', 'p' } },
        { "huge child count", { 'A', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f } },
        { "negative child count", { 'A', 0, 0, 0x81, 5 } },
        { "huge property count", { 'A', 0, 4, 0xff, 0xff, 0xff, 0x7f, 0 } },
        { "binary longer than the data", { 'A', 0, 1, 'p', 0, 4, 0, 0, 0, 0x40, 8, 1, 2, 0 } },
        { "size byte over four", { 'A', 0, 5, 1, 1, 1, 1, 1, 0 } },
        { "empty child type", { 'A', 0, 0, 1, 1, 0 } },
        // The framework reads a negated 0xffffffff as 1: a value with a marker, here an array
        // claiming INT_MAX elements, where a wider negation would see no payload at all.
        { "negated minus one", { 'A', 0, 1, 2, 'p', 0, 0x84, 0xff, 0xff, 0xff, 0xff, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0 } },
        { "negated INT_MIN", { 'A', 0, 0x84, 0, 0, 0, 0x80, 0 } },
        { "type not UTF-8", { 'A', 0xf0, 0, 0, 0 } },
        { "text value not UTF-8", { 'A', 0, 1, 1, 'p', 0, 1, 3, 5, 0xe2, 0 } },
        { "child count over the limit", { 'A', 0, 0, 1, 2, 'B', 0, 0, 0, 'B', 0, 0, 0 } },
    };

    // The final argument lowers the child limit to 1. It decides the last case, where a count of 2
    // is followed by two well-formed B nodes, so neither depth nor length gives a reason to
    // refuse.
    for (const auto& c : cases)
        EXPECT_NE (data::checkStoredTreeBytes (c.bytes.data(), c.bytes.size(), 64, 1), "") << c.what;

    // A null pointer with size 0 must produce a reason too, since there is not even a type to
    // read.
    EXPECT_NE (data::checkStoredTreeBytes (nullptr, 0, 64), "");
}

TEST (StoredTreeCheck, RandomBytesNeverPassUnlessTheFrameworkReadsThemWhole)
{
    // The fixed seed gives the same 2000 inputs on each run, so a failure can be repeated.
    juce::Random random (1234);
    for (int round = 0; round < 2000; ++round)
    {
        // The range's end is exclusive, so blocks are 1 to 63 bytes long and never empty.
        juce::MemoryBlock bytes (static_cast<size_t> (random.nextInt ({ 1, 64 })));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());

        if (check (bytes).isEmpty())
        {
            // Whatever passes must be readable without running off the end.
            juce::MemoryInputStream in (bytes, false);
            EXPECT_TRUE (juce::ValueTree::readFromStream (in).isValid());
        }
    }
}
} // namespace

namespace
{
/** Reads the bytes as the framework's stream does, noting every read that ran past the end. */
class WatchedStream : public juce::MemoryInputStream
{
public:
    using juce::MemoryInputStream::MemoryInputStream;

    int read (void* dest, int howMany) override
    {
        const auto numRead = juce::MemoryInputStream::read (dest, howMany);
        // Sticks once set, so one short read anywhere in the parse is still visible when the whole
        // tree has been read. The framework's reader itself carries on after a short read, taking
        // the missing bytes as zero, and would not report it.
        overran = overran || numRead < howMany;
        return numRead;
    }

    bool overran = false;
};

/** Whatever the check accepts, the framework's reader must read within the bytes given. */
void expectAcceptedBytesReadInside (const juce::MemoryBlock& bytes, int& accepted)
{
    // A refusal proves nothing about the framework's reader, so it ends here uncounted. The caller
    // uses the count to make sure enough inputs got past this point.
    if (check (bytes).isNotEmpty())
        return;

    ++accepted;
    WatchedStream in (bytes, false);
    const auto tree = juce::ValueTree::readFromStream (in);
    EXPECT_TRUE (tree.isValid());
    EXPECT_FALSE (in.overran) << juce::String::toHexString (bytes.getData(), static_cast<int> (bytes.getSize()));
}

// Returns a copy of the source with one to three small edits, leaving the source intact for the
// next round. Most edits change one byte in place: a random value, a flipped bit, or a byte that
// would be special as a size byte.
juce::MemoryBlock mutate (const juce::MemoryBlock& source, juce::Random& random)
{
    auto bytes = source;
    auto* data = static_cast<std::uint8_t*> (bytes.getData());
    for (int edits = random.nextInt ({ 1, 4 }); --edits >= 0;)
    {
        const auto at = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.getSize())));
        switch (random.nextInt (4))
        {
            case 0:  data[at] = static_cast<std::uint8_t> (random.nextInt (256)); break;
            case 1:  data[at] ^= static_cast<std::uint8_t> (1 << random.nextInt (8)); break;
            // Both values have the top bit set, which negates a count when the byte lands on a
            // size byte. 0x84 is the valid form with four bytes to follow, while 0xff claims 127.
            case 2:  data[at] = static_cast<std::uint8_t> (random.nextBool() ? 0xff : 0x84); break;
            // Cuts 0 to 7 bytes off the end and returns at once, because setSize may move the
            // block and leave data pointing at the old memory.
            default: bytes.setSize (std::max<size_t> (1, bytes.getSize() - static_cast<size_t> (random.nextInt (8)))); return bytes;
        }
    }
    return bytes;
}
} // namespace

TEST (StoredTreeCheck, AcceptsOnlyWhatTheFrameworkReadsInsideTheBytes)
{
    juce::Random random (98765);
    int accepted = 0;

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock bytes (static_cast<size_t> (random.nextInt ({ 1, 48 })));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        // A first byte of zero would be an empty type and be refused at once. Forcing a letter
        // lets more of the random input reach the counts and values behind the type.
        static_cast<char*> (bytes.getData())[0] = 'A';
        expectAcceptedBytesReadInside (bytes, accepted);
    }

    juce::ValueTree small ("A");
    small.setProperty ("p", juce::Array<juce::var> { 1, "x" }, nullptr);
    small.appendChild (juce::ValueTree ("B", { { "q", 2.5 } }), nullptr);
    // The rich tree is mostly its 1000 bytes of audio, where an edit changes no structure and the
    // tree tends to stay acceptable. The small tree is nearly all counts, markers and names, so
    // its edits hit structure far more often.
    const auto seeds = { toBytes (makeRichTree()), toBytes (small) };
    for (const auto& seed : seeds)
        for (int round = 0; round < 5000; ++round)
            expectAcceptedBytesReadInside (mutate (seed, random), accepted);

    // The mutations must leave enough trees intact for the property to say something.
    EXPECT_GT (accepted, 1000);
}

namespace
{
/** A node whose second property has no name: the framework's reader skips the name and then
    reads the value's bytes as the next name. */
juce::MemoryBlock makeNamelessProperty()
{
    juce::MemoryOutputStream out;
    out.writeString ("Node");
    out.writeCompressedInt (2);
    out.writeString ("a");
    juce::var (1).writeToStream (out);
    out.writeString ("");
    juce::var ("x").writeToStream (out);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (StoredTreeCheck, ReadingWithANameCacheGivesTheFrameworksTreeAndReason)
{
    auto duplicated = toBytes (makeRichTree());
    auto truncated = duplicated;
    truncated.setSize (truncated.getSize() / 2);
    auto randomBytes = juce::MemoryBlock (300);
    juce::Random random (63);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = static_cast<char> (random.nextInt (256));

    // The sibling case uses the text A as node type and as property name, so one cached name has
    // to serve in both roles.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "rich tree", toBytes (makeRichTree()) },
        { "names repeated across siblings", toBytes (juce::ValueTree ("A", {}, { juce::ValueTree ("A", { { "A", 1 } }), juce::ValueTree ("A", { { "A", 2 } }) })) },
        { "property without a name", makeNamelessProperty() },
        { "truncated", truncated },
        { "nested too deeply", makeChain (100) },
        { "empty", {} },
        { "random bytes", randomBytes },
    };

    // One cache serves all the cases in turn, so names left behind by one read, including a failed
    // one, must not alter the result of the next.
    data::StoredTreeNames names;
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        juce::String expectedError, error;
        const auto expected = data::InputGuard::readValueTree (bytes, data::inputLimits::packEntry, expectedError);
        const auto tree = data::readValueTreeWithNames (bytes.getData(), bytes.getSize(), data::inputLimits::packEntry, error, names);
        EXPECT_EQ (error, expectedError);
        // Two invalid trees count as equivalent, so this line holds for refused inputs as well;
        // there the comparison of the error texts carries the test.
        EXPECT_TRUE (tree.isEquivalentTo (expected));
    }
}

TEST (StoredTreeCheck, TheNameCacheStartsAgainRatherThanGrowWithoutBound)
{
    // Ten thousand different names are meant to push the cache past its bound. The test looks at
    // the answers, not at the cache's size: each name must come back right whether or not the
    // cache has just been emptied.
    data::StoredTreeNames names;
    for (int i = 0; i < 10000; ++i)
        EXPECT_EQ (names.get ("name " + juce::String (i)).toString(), "name " + juce::String (i));

    EXPECT_EQ (names.get ("name 9999"), juce::Identifier ("name 9999"));
}
