/*
 * Checks the compact stored form of a juce::ValueTree by writing trees to bytes, reading them back
 * under size, depth and count limits, and comparing the results. Trees built in memory and byte
 * lists written by hand are the two sources of input. Damaged input must give an invalid tree
 * together with a message, while a successful read must leave the message empty. The later tests
 * cover a reader that leaves the children of chosen node types unmade until they are asked for,
 * and hold it to the same outcomes as the plain reader. The last one covers writing through a
 * filter that drops children.
 */
#include "data/CompactTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <thread>

namespace
{
// The values are, in order, the size in bytes, the nesting depth and the count of entries: 1 MiB,
// 8 levels and 100 entries. Depth and count are inclusive, so a tree of 8 levels or a node with
// 100 children is read, and 9 levels or 101 children are refused.
constexpr data::InputLimits tableLimits { size_t (1) << 20, 8, 100 };

// No limits apply on this side: trees deeper or wider than the reader accepts must still be
// written, since the limit tests get their refused input from here.
juce::MemoryBlock storeCompact (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this helper
    // has to return a block.
    EXPECT_TRUE (data::compact_tree::write (tree, out));
    return out.getMemoryBlock();
}

juce::ValueTree readCompact (const juce::MemoryBlock& bytes, juce::String& error, const data::InputLimits& limits = tableLimits)
{
    return data::InputGuard::readCompactTree (bytes.getData(), bytes.getSize(), limits, error);
}

/** Every node kind of the content tree, with every kind of value a property may hold. */
juce::ValueTree makeContentTree()
{
    // The literals fix the kind of each value: a plain number gives an int, true or false a bool
    // and a quoted text a string. expectSameKinds later relies on those kinds coming back
    // unchanged.
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", "/content" }, { "model_version", 20221004 } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    juce::ValueTree kit ("DrumKit", { { "name", "Kit" }, { "packed", false }, { "source_file", "Kit.qdkp" } });
    // The colour is cast to int64 because 0xff336699 is above the largest int, and so the tree
    // holds both integer widths.
    for (int pad = 0; pad < 3; ++pad)
        kit.appendChild (juce::ValueTree ("Sample", { { "name", "Pad " + juce::String (pad) + ".wav" }, { "category", "Kick" },
                                                      { "colour", juce::int64 (0xff336699) } }),
                         nullptr);
    juce::ValueTree sequence ("Sequence", { { "name", "Groove" }, { "packed", true }, { "pack_key", "a/sequence.model" } });
    sequence.appendChild (juce::ValueTree ("SequenceChannel", { { "name", "Snare" }, { "category", "snare" }, { "index", 0 },
                                                                { "preview", "0101" } }),
                          nullptr);
    juce::ValueTree loop ("Loop", { { "name", "Loop" }, { "self_contained", true } });
    // A ValueTree is a handle to a shared node, and a node has one parent at most. Without the
    // copy, appending the kit to the user folder next would take it out of the loop again.
    loop.appendChild (kit.createCopy(), nullptr);
    user.appendChild (kit, nullptr);
    user.appendChild (sequence, nullptr);
    user.appendChild (loop, nullptr);
    user.appendChild (juce::ValueTree ("ShortcutFolder", { { "name", "Old Kits" }, { "target", "/music/Drum Kits" } }), nullptr);
    root.appendChild (user, nullptr);

    juce::ValueTree packs ("PacksInstalledRoot", { { "name", "Packs Installed" } });
    packs.appendChild (juce::ValueTree ("Expansion", { { "name", "Expansion" }, { "folder", "Expansion" } }), nullptr);
    packs.appendChild (juce::ValueTree ("Pack", { { "name", "Old pack" } }), nullptr);
    root.appendChild (packs, nullptr);

    juce::ValueTree maps ("QuarnSampleMapRoot", { { "name", "Maps" } });
    maps.appendChild (juce::ValueTree ("QuarnSampleMap", { { "name", "Map" }, { "ratio", 0.1 } }), nullptr);
    root.appendChild (maps, nullptr);

    juce::ValueTree extra ("FolderAdditional", { { "name", "Samples (/media/x)" }, { "exists", false }, { "empty", "" } });
    // An array within an array, mixing int, string, bool and double, so that reading a value has
    // to recurse.
    extra.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { true, 2.5 } }, nullptr);
    // The length is given explicitly because the data starts with a zero byte and would count as
    // empty if it were measured as a C string.
    extra.setProperty ("blob", juce::MemoryBlock ("\0\1\2", 3), nullptr);
    extra.setProperty ("nothing", juce::var(), nullptr);
    extra.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x9c\x93")), nullptr);
    // The most negative int and int64 are the extremes of their kinds, where a mistake in sign or
    // width would show.
    extra.setProperty ("smallest", std::numeric_limits<int>::min(), nullptr);
    extra.setProperty ("widest", std::numeric_limits<juce::int64>::min(), nullptr);
    root.appendChild (extra, nullptr);
    return root;
}

/** A content tree of the usual shape and some size: folders of kits and sequences with their
    embedded samples and channels, each item with texts of its own. */
juce::ValueTree makeLargeContentTree (int numFolders, int itemsPerFolder)
{
    juce::ValueTree root ("BrowserContentModel", { { "resource_path", "/content" }, { "model_version", 20221004 } });
    juce::ValueTree user ("Folder", { { "name", "User" } });
    for (int f = 0; f < numFolders; ++f)
    {
        juce::ValueTree folder ("Folder", { { "name", "Folder " + juce::String (f) } });
        for (int i = 0; i < itemsPerFolder; ++i)
        {
            const auto isKit = i % 2 == 0;
            const auto name = "Item " + juce::String (f) + "." + juce::String (i);
            juce::ValueTree item (isKit ? "DrumKit" : "Sequence", { { "name", name }, { "packed", i % 3 == 0 }, { "source_file", name + ".qdkp" } });
            for (int c = 0; c < 16; ++c)
                item.appendChild (isKit ? juce::ValueTree ("Sample", { { "name", "Pad " + juce::String (c) + ".wav" }, { "category", "Kick" },
                                                                       { "colour", juce::int64 (0xff000000 + c) } })
                                        : juce::ValueTree ("SequenceChannel", { { "name", "Snare" }, { "index", c }, { "ratio", c * 0.25 } }),
                                  nullptr);
            folder.appendChild (item, nullptr);
        }
        user.appendChild (folder, nullptr);
    }
    root.appendChild (user, nullptr);
    root.appendChild (juce::ValueTree ("QuarnSampleMapRoot", { { "name", "Maps" } }), nullptr);
    return root;
}

// Takes ints so that values such as 0xff can be written next to characters without a narrowing
// error. Each one is cut down to a single byte.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto value : values)
    {
        const auto byte = static_cast<char> (value);
        block.append (&byte, 1);
    }
    return block;
}

/** Equal trees whose values are also of the same kinds (the framework's comparison converts). */
void expectSameKinds (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // A failing ASSERT leaves only the current call, which is enough to keep the loops below from
    // indexing children that b does not have.
    ASSERT_EQ (a.getNumProperties(), b.getNumProperties());
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        const auto& x = a[name];
        const auto& y = b[name];
        EXPECT_EQ (x.isInt(), y.isInt()) << name.toString();
        EXPECT_EQ (x.isInt64(), y.isInt64()) << name.toString();
        EXPECT_EQ (x.isDouble(), y.isDouble()) << name.toString();
        EXPECT_EQ (x.isBool(), y.isBool()) << name.toString();
        EXPECT_EQ (x.isString(), y.isString()) << name.toString();
        EXPECT_EQ (x.isArray(), y.isArray()) << name.toString();
        EXPECT_EQ (x.isBinaryData(), y.isBinaryData()) << name.toString();
        EXPECT_EQ (x.isVoid(), y.isVoid()) << name.toString();
    }
    ASSERT_EQ (a.getNumChildren(), b.getNumChildren());
    for (int i = 0; i < a.getNumChildren(); ++i)
        expectSameKinds (a.getChild (i), b.getChild (i));
}
} // namespace

// Three checks build on one another: equal values, equal kinds, and equal bytes when the result is
// stored again. The last needs the writer to be deterministic, with nothing in the output
// depending on how the tree was made.
TEST (CompactTree, EveryNodeKindAndValueKindRoundTrips)
{
    const auto tree = makeContentTree();
    const auto bytes = storeCompact (tree);
    EXPECT_TRUE (data::compact_tree::hasHeader (bytes.getData(), bytes.getSize()));

    juce::String error;
    const auto read = readCompact (bytes, error, data::inputLimits::contentDatabase);
    ASSERT_TRUE (read.isValid()) << error;
    EXPECT_EQ (error, "");
    EXPECT_TRUE (read.isEquivalentTo (tree));
    expectSameKinds (tree, read);
    EXPECT_EQ (storeCompact (read), bytes) << "storing what was read gives the same bytes";
}

TEST (CompactTree, RepeatedTextsAreStoredOnceAndSharedWhenRead)
{
    juce::ValueTree kit ("DrumKit");
    // Each pass builds its own string, so the sharing seen after reading cannot come from the
    // source tree. The bound below allows fewer than 8 bytes a sample, 400 in all, with the tables
    // and the header included.
    for (int pad = 0; pad < 50; ++pad)
        kit.appendChild (juce::ValueTree ("Sample", { { "category", "Kick" + juce::String() } }), nullptr);

    const auto bytes = storeCompact (kit);
    EXPECT_LT (bytes.getSize(), 50u * 8u) << "each sample is a few indices, not its texts again";

    juce::String error;
    const auto read = readCompact (bytes, error);
    ASSERT_TRUE (read.isValid()) << error;
    // Equal addresses mean that both strings refer to the same character buffer, which a
    // comparison of their contents could not show. Both locals keep their buffer alive while the
    // addresses are compared.
    const auto first = read.getChild (0)["category"].toString();
    const auto last = read.getChild (49)["category"].toString();
    EXPECT_EQ (first.getCharPointer().getAddress(), last.getCharPointer().getAddress());
}

TEST (CompactTree, DamagedTruncatedAndOversizedInputIsRefused)
{
    const auto bytes = storeCompact (makeContentTree());
    juce::String error;

    // Stops one short of the full size, so each length tried is a true prefix, starting with no
    // bytes at all. Even a cut of just the last byte must be refused.
    for (size_t length = 0; length < bytes.getSize(); ++length)
    {
        EXPECT_FALSE (data::InputGuard::readCompactTree (bytes.getData(), length, tableLimits, error).isValid()) << length;
        EXPECT_NE (error, "") << length;
    }

    // Every byte flipped: read or refused, never a crash or a read past the end.
    for (size_t index = 0; index < bytes.getSize(); ++index)
    {
        auto damaged = bytes;
        static_cast<std::uint8_t*> (damaged.getData())[index] ^= 0xff;
        // The same error string is passed to each read. Validity can match an empty message only
        // if a successful read clears what an earlier refusal left there.
        const auto read = readCompact (damaged, error);
        EXPECT_EQ (read.isValid(), error.isEmpty()) << index;
    }

    // One spare byte behind a complete tree is enough for refusal: the tree must end exactly where
    // the data ends.
    auto longer = bytes;
    longer.append ("x", 1);
    EXPECT_FALSE (readCompact (longer, error).isValid());
    EXPECT_EQ (error, "The data goes on after its tree.");

    // One byte less than the data needs, with the other limits as before, so the size alone
    // decides.
    const data::InputLimits tiny { bytes.getSize() - 1, 8, 100 };
    EXPECT_FALSE (readCompact (bytes, error, tiny).isValid());
    EXPECT_TRUE (error.startsWith ("The data is larger than")) << error;

    auto newer = bytes;
    // The byte at index 4, just behind the four header bytes, is the number of the form. The
    // reader knows 1 and 2, and 3 is the first it must report as newer.
    static_cast<std::uint8_t*> (newer.getData())[4] = 3;
    EXPECT_FALSE (readCompact (newer, error).isValid());
    EXPECT_EQ (error, "The tree was stored by a newer version.");

    // The framework's own binary form of the same tree lacks the header, so it is turned away as
    // something else and not as damaged compact data.
    juce::MemoryOutputStream frameworkForm;
    makeContentTree().writeToStream (frameworkForm);
    EXPECT_FALSE (data::compact_tree::hasHeader (frameworkForm.getData(), frameworkForm.getDataSize()));
    EXPECT_FALSE (readCompact (frameworkForm.getMemoryBlock(), error).isValid());
    EXPECT_EQ (error, "The data is not a stored tree.");
}

TEST (CompactTree, NestingAndCountsStayWithinTheLimits)
{
    // Builds a chain with the given number of levels, the root being the first. For trees, 8
    // levels are a root and 7 descendants. For arrays the root holds an int wrapped levels - 1
    // times, so 7 gives six nested arrays, which are read, and 9 gives eight, which are refused.
    const auto nested = [] (int levels, bool inArrays)
    {
        juce::ValueTree root ("Level");
        if (inArrays)
        {
            juce::var value (1);
            for (int i = 1; i < levels; ++i)
                value = juce::Array<juce::var> { value };
            root.setProperty ("value", value, nullptr);
            return root;
        }
        auto node = root;
        for (int i = 1; i < levels; ++i)
        {
            juce::ValueTree child ("Level");
            node.appendChild (child, nullptr);
            // Moves the local handle one level down. The nodes themselves are not changed, and
            // root still holds the whole chain.
            node = child;
        }
        return root;
    };

    // The last two trees are built by lambdas called on the spot. They differ only in < against
    // <=, giving 100 children and 101.
    const struct
    {
        const char* name;
        juce::ValueTree tree;
        bool accepted;
    } cases[] = {
        { "tree at the depth limit", nested (tableLimits.maxDepth, false), true },
        { "tree one level deeper", nested (tableLimits.maxDepth + 1, false), false },
        { "arrays within the depth limit", nested (tableLimits.maxDepth - 1, true), true },
        { "arrays past the depth limit", nested (tableLimits.maxDepth + 1, true), false },
        { "children at the count limit", [] { juce::ValueTree t ("Many"); for (int i = 0; i < tableLimits.maxCount; ++i) t.appendChild (juce::ValueTree ("C"), nullptr); return t; }(), true },
        { "children past the count limit", [] { juce::ValueTree t ("Many"); for (int i = 0; i <= tableLimits.maxCount; ++i) t.appendChild (juce::ValueTree ("C"), nullptr); return t; }(), false },
    };

    for (const auto& testCase : cases)
    {
        juce::String error;
        const auto read = readCompact (storeCompact (testCase.tree), error);
        EXPECT_EQ (read.isValid(), testCase.accepted) << testCase.name << ": " << error;
        if (testCase.accepted)
        {
            EXPECT_TRUE (read.isEquivalentTo (testCase.tree)) << testCase.name;
        }
    }
}

TEST (CompactTree, HandMadeBytesThatLieAreRefused)
{
    // After the four header bytes and the form number, the first form holds a count of texts, each
    // text as length and bytes, and then the root: type index, property count, properties as name
    // index, kind and payload, and last the child count. "unknown value kind" thus reads as one
    // text "T", type 0, one property named by text 0, kind 9, and a child count of 0.
    const struct
    {
        const char* name;
        // Numbers come in groups of seven bits, lowest first, and a set top bit says that another
        // byte follows. So 0xe5, 0x00 is 101, one past the count limit. Ints are stored so that 1
        // becomes 2 and 2 becomes 4; four times 0x80 and then 0x20 is 2 to the power 33, which
        // stands for 2 to the power 32 and fits no int. Ten groups cover 64 bits, so an eleventh
        // byte is refused.
        juce::MemoryBlock bytes;
    } cases[] = {
        { "text table claims more texts than bytes", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 0x7f, 1, 'T' }) },
        { "text table count past the limit", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 0xe5, 0x00 }) },
        { "text longer than the data", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 9, 'T', 0, 0, 0 }) },
        { "text that is not UTF-8", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 0xc0, 0, 0, 0 }) },
        { "text holding a zero byte", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 2, 'T', 0, 0, 0, 0 }) },
        { "empty text as the data's last byte", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 0 }) },
        { "empty type", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 0, 0, 0, 0 }) },
        { "type index past the table", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 'T', 1, 0, 0 }) },
        { "empty property name", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 2, 1, 'T', 0, 0, 1, 1, 1, 0, 0 }) },
        { "unknown value kind", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 'T', 0, 1, 0, 9, 0 }) },
        { "int value wider than 32 bits", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 'T', 0, 1, 0, 1, 0x80, 0x80, 0x80, 0x80, 0x20, 0 }) },
        { "number that never ends", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 'T', 0, 1, 0, 6, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0 }) },
        { "binary value longer than the data", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 'T', 0, 1, 0, 8, 50, 0 }) },
        { "truncated double", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 'T', 0, 1, 0, 4, 0, 0, 0 }) },
        { "children claimed that never come", bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 1, 1, 'T', 0, 0, 3 }) },
        // The current form: a table of names, then one of texts.
        { "empty name", bytesOf ({ 0xff, 'Q', 'C', 'T', 2, 2, 1, 'T', 0, 0, 0, 0, 0 }) },
        { "type index past the names", bytesOf ({ 0xff, 'Q', 'C', 'T', 2, 1, 1, 'T', 1, 1, 'x', 1, 0, 0 }) },
        { "type naming a text", bytesOf ({ 0xff, 'Q', 'C', 'T', 2, 1, 1, 'T', 2, 1, 'x', 1, 'y', 1, 0, 0 }) },
        { "text index past the texts", bytesOf ({ 0xff, 'Q', 'C', 'T', 2, 1, 1, 'T', 1, 1, 'x', 0, 1, 0, 5, 1, 0 }) },
        { "name table truncated", bytesOf ({ 0xff, 'Q', 'C', 'T', 2, 2, 1, 'T' }) },
        { "text table missing", bytesOf ({ 0xff, 'Q', 'C', 'T', 2, 1, 1, 'T' }) },
    };

    for (const auto& testCase : cases)
    {
        // Declared inside the loop so that a message can only come from the case at hand.
        juce::String error;
        EXPECT_FALSE (readCompact (testCase.bytes, error).isValid()) << testCase.name;
        EXPECT_NE (error, "") << testCase.name;
    }
}

// Traces "two ints": the texts are "T", "n" and "m", and the root has three properties, n = 1, m =
// 3 and n = 2, stored as 2, 6 and 4. The result must have two properties, with n still in front of
// m but now holding 2. In the last case six entries under one name, of changing kinds, come down
// to a single property holding the final int.
TEST (CompactTree, ANameStoredTwiceKeepsItsFirstPlaceAndLastValue)
{
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int numProperties;
        juce::var expected;
    } cases[] = {
        { "two ints", { 0xff, 'Q', 'C', 'T', 1, 3, 1, 'T', 1, 'n', 1, 'm', 0, 3, 1, 1, 2, 2, 1, 6, 1, 1, 4, 0 }, 2, 2 },
        { "two empty binaries", { 0xff, 'Q', 'C', 'T', 1, 2, 1, 'T', 1, 'n', 0, 2, 1, 8, 0, 1, 8, 0, 0 }, 1, juce::var (juce::MemoryBlock()) },
        { "six properties, one name", { 0xff, 'Q', 'C', 'T', 1, 2, 1, 'T', 1, 'n', 0, 6, 1, 1, 2, 1, 8, 0, 1, 8, 0, 1, 0, 1, 3, 1, 1, 4, 0 }, 1, 2 },
    };

    for (const auto& testCase : cases)
    {
        juce::String error;
        const auto read = data::InputGuard::readCompactTree (testCase.bytes.data(), testCase.bytes.size(), tableLimits, error);
        ASSERT_TRUE (read.isValid()) << testCase.name << ": " << error;
        EXPECT_EQ (read.getNumProperties(), testCase.numProperties) << testCase.name;
        EXPECT_EQ (read.getPropertyName (0).toString(), "n") << testCase.name;
        // Binary values are checked by kind and emptiness, the others by value and kind together,
        // so an int 2 that came back as a double or a string would fail.
        if (testCase.expected.isBinaryData())
            EXPECT_TRUE (read["n"].isBinaryData() && read["n"].getBinaryData()->isEmpty()) << testCase.name;
        else
            EXPECT_TRUE (read["n"].equalsWithSameType (testCase.expected)) << testCase.name;
    }
}

TEST (CompactTree, TheFirstFormWithOneTableIsStillRead)
{
    // Texts "Root", "n", "Child", "v"; a root with n = "v" and one child, as the first form
    // stored them: all texts in one table, no byte lengths.
    const auto firstForm = bytesOf ({ 0xff, 'Q', 'C', 'T', 1, 4, 4, 'R', 'o', 'o', 't', 1, 'n', 5, 'C', 'h', 'i', 'l', 'd', 1, 'v',
                                      0, 1, 1, 5, 3, 1, 2, 1, 1, 1, 2, 0 });
    juce::ValueTree expected ("Root", { { "n", "v" } });
    expected.appendChild (juce::ValueTree ("Child", { { "n", 1 } }), nullptr);

    juce::String error;
    const auto read = readCompact (firstForm, error);
    ASSERT_TRUE (read.isValid()) << error;
    EXPECT_TRUE (read.isEquivalentTo (expected));
    expectSameKinds (expected, read);

    // Old data is only read, never written back in its old form: storing what was read uses the
    // current form, and that must give the same tree once more.
    const auto stored = storeCompact (read);
    EXPECT_NE (stored, firstForm) << "stored again in the current form";
    const auto again = readCompact (stored, error);
    EXPECT_TRUE (again.isEquivalentTo (expected)) << error;
}

TEST (CompactTree, ALargeContentTreeIsTheTreeThatWasStored)
{
    // Wider than tableLimits because this tree carries 2400 different item names, while the depth
    // limit stays at 8.
    const data::InputLimits limits { size_t (64) << 20, 8, 1 << 20 };
    const auto tree = makeLargeContentTree (60, 40);
    const auto bytes = storeCompact (tree);

    juce::String error;
    const auto read = readCompact (bytes, error, limits);
    ASSERT_TRUE (read.isValid()) << error;
    EXPECT_TRUE (read.isEquivalentTo (tree));
    expectSameKinds (tree, read);
    EXPECT_EQ (storeCompact (read), bytes);

    const auto firstSample = read.getChild (0).getChild (0).getChild (0).getChild (0);
    // Folder 59 is the last one and item 38 the last kit in it, as item 39 is a sequence whose
    // channels have no category. Child 15 is its last sample, so the two samples lie at opposite
    // ends of the data.
    const auto lastSample = read.getChild (0).getChild (59).getChild (38).getChild (15);
    EXPECT_EQ (firstSample["category"].toString().getCharPointer().getAddress(), lastSample["category"].toString().getCharPointer().getAddress())
        << "texts are shared across the whole tree";
}

// The same bytes are read under three depth limits. Five levels fit exactly into a limit of 5, a
// limit of 4 stops at the samples and 2 stops at the folders. The message must name the limit that
// was given.
TEST (CompactTree, ALargeTreeIsHeldToTheDepthLimitAtEveryLevel)
{
    const auto bytes = storeCompact (makeLargeContentTree (60, 40));
    // Root, "User", folders, items, samples: five levels.
    const struct
    {
        const char* name;
        data::InputLimits limits;
        const char* error;
    } cases[] = {
        { "within the limits", { size_t (64) << 20, 5, 1 << 20 }, "" },
        { "samples one level too deep", { size_t (64) << 20, 4, 1 << 20 }, "Data is nested more than 4 levels deep." },
        { "folders too deep", { size_t (64) << 20, 2, 1 << 20 }, "Data is nested more than 2 levels deep." },
    };

    for (const auto& testCase : cases)
    {
        juce::String error;
        const auto read = readCompact (bytes, error, testCase.limits);
        EXPECT_EQ (read.isValid(), juce::String (testCase.error).isEmpty()) << testCase.name;
        EXPECT_EQ (error, testCase.error) << testCase.name;
    }
}

TEST (CompactTree, DamageAnywhereInALargeTreeIsRefusedOrRead)
{
    const data::InputLimits limits { size_t (64) << 20, 8, 1 << 20 };
    const auto bytes = storeCompact (makeLargeContentTree (20, 40));
    const auto size = bytes.getSize();
    juce::String error;

    for (size_t step = 0; step < 64; ++step)
    {
        // Spreads 64 cuts evenly over the data and shifts each by 0 to 12 bytes, so that they do
        // not sit on a regular grid. Step 1, for example, cuts 7 bytes after a 64th of the size.
        // The tree has over 12800 nodes, so even the last cut, at 63/64 plus 12, lies before the
        // end.
        const auto length = size * step / 64 + 7 * step % 13;
        EXPECT_FALSE (data::InputGuard::readCompactTree (bytes.getData(), length, limits, error).isValid()) << length;
        EXPECT_NE (error, "") << length;
    }

    // A fixed seed repeats the same flips on each run, so a failing index can be reproduced.
    juce::Random random (63);
    for (int flip = 0; flip < 128; ++flip)
    {
        auto damaged = bytes;
        const auto index = static_cast<size_t> (random.nextInt64() & 0x7fffffff) % size;
        // The mask is between 1 and 255 and never 0, so the chosen byte does change.
        static_cast<std::uint8_t*> (damaged.getData())[index] ^= static_cast<std::uint8_t> (1 + random.nextInt (255));
        const auto read = readCompact (damaged, error, limits);
        EXPECT_EQ (read.isValid(), error.isEmpty()) << index;
    }
}

namespace
{
// Nodes of these types are read with their own properties but without their children, which stay
// as stored bytes until asked for.
const std::vector<juce::Identifier> deferredTypes { "DrumKit", "Sequence" };

juce::ValueTree readDeferring (const juce::MemoryBlock& bytes, juce::String& error, const data::InputLimits& limits = tableLimits)
{
    // This overload takes shared ownership of the block, because unmade children are read from it
    // later. The copy made here lets callers pass a temporary.
    return data::InputGuard::readCompactTree (std::make_shared<const juce::MemoryBlock> (bytes), limits, deferredTypes, error);
}

// Counts the children added while it is listening, which shows how many nodes readDeferredChildren
// really makes.
struct ChildCounter : juce::ValueTree::Listener
{
    int added = 0;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++added; }
};
} // namespace

TEST (CompactTree, DeferredChildrenAreMadeWhenAskedForAndStoredAsTheyWere)
{
    using namespace data::compact_tree;
    const auto tree = makeContentTree();
    const auto bytes = storeCompact (tree);

    // The nodes keep the bytes they were read from.
    auto shared = std::make_shared<const juce::MemoryBlock> (bytes);
    juce::String error;
    auto read = data::InputGuard::readCompactTree (shared, data::inputLimits::contentDatabase, deferredTypes, error);
    // Gives up the test's own reference, so that everything read from here on depends on the nodes
    // keeping the block alive.
    shared.reset();
    ASSERT_TRUE (read.isValid()) << error;

    auto user = read.getChildWithName ("Folder");
    auto kit = user.getChildWithName ("DrumKit");
    auto sequence = user.getChildWithName ("Sequence");
    // A kit inside a loop is deferred as well: the type decides, not the depth or the parent.
    auto loopKit = user.getChildWithName ("Loop").getChildWithName ("DrumKit");
    for (const auto& node : { kit, sequence, loopKit })
    {
        EXPECT_TRUE (hasDeferredChildren (node)) << node.getType().toString();
        EXPECT_EQ (node.getNumChildren(), 0) << node.getType().toString();
    }
    EXPECT_EQ (kit["name"].toString(), "Kit");
    EXPECT_FALSE (hasDeferredChildren (user)) << "only the types asked for";
    EXPECT_EQ (storeCompact (read), bytes) << "unmade children are stored as they were";

    // Added while the three stored samples are still unmade and before the listener is attached,
    // so the count of 3 below covers the stored ones alone. They must come in front of this child,
    // which therefore ends up at index 3.
    kit.appendChild (juce::ValueTree ("Sample", { { "name", "Added.wav" } }), nullptr);
    ChildCounter counter;
    kit.addListener (&counter);
    EXPECT_TRUE (readDeferredChildren (kit));
    kit.removeListener (&counter);
    EXPECT_EQ (counter.added, 3);
    EXPECT_FALSE (hasDeferredChildren (kit));
    EXPECT_FALSE (readDeferredChildren (kit)) << "made once";
    ASSERT_EQ (kit.getNumChildren(), 4);
    EXPECT_EQ (kit.getChild (0)["name"].toString(), "Pad 0.wav");
    EXPECT_EQ (kit.getChild (3)["name"].toString(), "Added.wav") << "a child added before the stored ones were made stays after them";
    // Takes the extra child away again so that the tree can match the original bytes. At this
    // point the first kit is made while the sequence and the loop's kit are not, and both states
    // must store alike.
    kit.removeChild (3, nullptr);

    EXPECT_EQ (storeCompact (read), bytes) << "made and unmade children are stored alike";
    readAllDeferredChildren (read);
    EXPECT_TRUE (read.isEquivalentTo (tree));
    expectSameKinds (tree, read);

    // The node has a deferred type but already carries a property named "deferred_children". Its
    // child must be there straight after the read, as no call to make children comes before the
    // comparison.
    juce::ValueTree named ("DrumKit", { { "deferred_children", "mine" } });
    named.appendChild (juce::ValueTree ("Sample"), nullptr);
    juce::ValueTree holder ("Root");
    holder.appendChild (named, nullptr);
    const auto namedRead = readDeferring (storeCompact (holder), error);
    EXPECT_TRUE (namedRead.isEquivalentTo (holder)) << "a stored property of the marker's name keeps its node whole";
}

TEST (CompactTree, TheDeferringReaderRefusesWhatThePlainReaderRefuses)
{
    const auto bytes = storeCompact (makeContentTree());
    juce::String plainError, deferringError;

    // Reads one input both ways and expects the same validity and the same message. Both messages
    // are captured by reference and remain after the call, so later checks can look at those of
    // the latest input.
    const auto expectSameOutcome = [&] (const juce::MemoryBlock& input, const data::InputLimits& limits, const juce::String& what)
    {
        const auto plain = readCompact (input, plainError, limits);
        auto deferring = readDeferring (input, deferringError, limits);
        EXPECT_EQ (plain.isValid(), deferring.isValid()) << what;
        EXPECT_EQ (plainError, deferringError) << what;
        if (plain.isValid() && deferring.isValid())
        {
            // Storing comes before the children are made, so this compares bytes written from
            // unmade children. After the next line nothing would be left unmade to test.
            EXPECT_EQ (storeCompact (deferring), storeCompact (plain)) << what;
            data::compact_tree::readAllDeferredChildren (deferring);
            EXPECT_TRUE (deferring.isEquivalentTo (plain)) << what;
        }
    };

    // The unmade children are checked without making their values: every kind of value lies
    // below an unmade item too, nested arrays and all.
    auto everyKind = makeContentTree();
    // Borrows the properties of "FolderAdditional", which itself is never deferred, and adds a
    // double and the largest int. Placed under a kit, these values lie in bytes that the deferring
    // reader checks without making them.
    juce::ValueTree sample ("Sample");
    sample.copyPropertiesFrom (everyKind.getChildWithName ("FolderAdditional"), nullptr);
    sample.setProperty ("ratio", 0.5, nullptr);
    sample.setProperty ("largest", std::numeric_limits<int>::max(), nullptr);
    juce::var nested (juce::Array<juce::var> { 1, juce::MemoryBlock ("ab", 2) });
    // Five wrappings around the first array give six arrays in one another, with a binary value at
    // the innermost level.
    for (int level = 0; level < 5; ++level)
        nested = juce::Array<juce::var> { nested, level };
    sample.setProperty ("nested", nested, nullptr);
    juce::ValueTree kit ("DrumKit", { { "name", "Every kind" } });
    kit.appendChild (sample, nullptr);
    // getChildWithName returns a handle to the real node, so the kit goes into everyKind itself
    // and not into a copy.
    everyKind.getChildWithName ("Folder").appendChild (kit, nullptr);

    for (const auto& [name, input] : { std::pair (juce::String ("content"), bytes), std::pair (juce::String ("every kind"), storeCompact (everyKind)) })
    {
        for (size_t length = 0; length < input.getSize(); ++length)
            expectSameOutcome (juce::MemoryBlock (input.getData(), length), tableLimits, name + ", cut at " + juce::String (length));

        for (size_t index = 0; index < input.getSize(); ++index)
            for (const auto flip : { 0xff, 0x01, 0x80 })
            {
                auto damaged = input;
                static_cast<std::uint8_t*> (damaged.getData())[index] ^= static_cast<std::uint8_t> (flip);
                expectSameOutcome (damaged, tableLimits, name + ", byte " + juce::String (index) + " ^ " + juce::String (flip));
            }

        for (const auto depth : { 2, 3, 4, 5, 6, 7, 8 })
            expectSameOutcome (input, { size_t (64) << 20, depth, 1 << 20 }, name + ", depth " + juce::String (depth));
    }

    expectSameOutcome (bytes, { bytes.getSize() - 1, 8, 100 }, "too large");
    EXPECT_TRUE (deferringError.startsWith ("The data is larger than")) << deferringError;

    // Root, "User", folders, items, samples: five levels, the samples being the unmade ones.
    const auto large = storeCompact (makeLargeContentTree (6, 10));
    // At depth 4 only the samples are too deep, and the deferring reader does not make them. It
    // must still refuse the tree during the read and not later when they are asked for. The last
    // pass, at depth 5, fits exactly, which is why the message is empty afterwards.
    for (int depth = 2; depth <= 5; ++depth)
        expectSameOutcome (large, { size_t (64) << 20, depth, 1 << 20 }, "depth " + juce::String (depth));
    EXPECT_EQ (deferringError, "");

    juce::Random random (17);
    for (int flip = 0; flip < 256; ++flip)
    {
        auto damaged = large;
        const auto index = static_cast<size_t> (random.nextInt64() & 0x7fffffff) % large.getSize();
        static_cast<std::uint8_t*> (damaged.getData())[index] ^= static_cast<std::uint8_t> (1 + random.nextInt (255));
        expectSameOutcome (damaged, { size_t (64) << 20, 8, 1 << 20 }, "large, byte " + juce::String (index));
    }
}

TEST (CompactTree, DeferredChildrenCanBeSeenAsStoredWithoutMakingThem)
{
    using namespace data::compact_tree;
    juce::ValueTree sequence ("Sequence", { { "name", "Groove" } });
    const char* categories[] = { "kick", "snare", "hat" };
    for (int c = 0; c < 3; ++c)
    {
        juce::ValueTree channel ("SequenceChannel", { { "category", categories[c] }, { "preview", c == 1 ? "0000" : "1010" } });
        // The note has a "category" of its own, which would turn up in the list if the visit went
        // below the direct children or mixed up their properties.
        channel.appendChild (juce::ValueTree ("Note", { { "category", "not a channel's" } }), nullptr);
        sequence.appendChild (channel, nullptr);
    }
    sequence.appendChild (juce::ValueTree ("Marker"), nullptr);
    juce::ValueTree root ("Root");
    root.appendChild (sequence, nullptr);

    juce::String error;
    const auto read = readDeferring (storeCompact (root), error);
    ASSERT_TRUE (read.isValid()) << error;
    const auto node = read.getChild (0);

    std::vector<juce::String> seen;
    // The visitor sees each stored child by type and property without a ValueTree being made. A
    // property that is not stored comes back as a null pointer, which gives the "-" for the
    // marker.
    forEachDeferredChild (node, [&seen] (const StoredNode& child)
    {
        const auto* category = child.getProperty ("category");
        seen.push_back (child.getType().toString() + ":" + (category != nullptr ? category->toString() : "-"));
        EXPECT_EQ (child.getProperty ("missing"), nullptr);
    });
    EXPECT_EQ (seen, (std::vector<juce::String> { "SequenceChannel:kick", "SequenceChannel:snare", "SequenceChannel:hat", "Marker:-" }))
        << "the children in order, not what lies beneath them";
    EXPECT_TRUE (hasDeferredChildren (node)) << "nothing was made";

    // Returns the children as separate trees, four of them in stored order, and does not attach
    // them. The node therefore still counts as deferred afterwards.
    const auto made = makeChildren (node);
    ASSERT_EQ (made.size(), 4u);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_TRUE (made[i].isEquivalentTo (sequence.getChild (static_cast<int> (i)))) << i;
    EXPECT_TRUE (hasDeferredChildren (node)) << "made apart, the node keeps its own unmade";

    // The root is not of a deferred type, so the callback must not run at all; a single call fails
    // the test.
    forEachDeferredChild (read, [] (const StoredNode&) { ADD_FAILURE() << "a node without unmade children has none to show"; });
}

// Four copies and the tree they came from all make their children at the same time from the same
// stored data, so that reading must not disturb the others.
TEST (CompactTree, CopiesOfOneDeferredNodeAreMadeOnSeveralThreadsAtOnce)
{
    const auto tree = makeLargeContentTree (4, 12);
    juce::String error;
    auto read = readDeferring (storeCompact (tree), error, { size_t (64) << 20, 8, 1 << 20 });
    ASSERT_TRUE (read.isValid()) << error;

    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([copy = read.createCopy(), &tree, &wrong]() mutable
        {
            data::compact_tree::readAllDeferredChildren (copy);
            if (! copy.isEquivalentTo (tree))
                ++wrong;
        });
    data::compact_tree::readAllDeferredChildren (read);
    // Joining first ensures that the workers are done before the counter is read and before the
    // locals they refer to go out of scope.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_TRUE (read.isEquivalentTo (tree));
}

TEST (CompactTree, AFilteredWriteLeavesOutWhatTheFilterDropsAndTheTreeAsItIs)
{
    const auto tree = makeContentTree();
    // A real copy is needed here: a second handle would refer to the same node and show any change
    // on both sides of the final comparison.
    const auto original = tree.createCopy();
    // Returning true keeps the child. The filter drops "FolderAdditional" directly below the root
    // and whatever lies in "PacksInstalledRoot", while that node itself stays and is written
    // empty. The expected tree is cut down by hand in the same way.
    const data::compact_tree::ChildFilter dropExtrasAndPacks = [] (const juce::ValueTree& parent, const juce::ValueTree& child)
    {
        return ! (parent.hasType ("BrowserContentModel") && child.hasType ("FolderAdditional")) && ! parent.hasType ("PacksInstalledRoot");
    };

    auto expected = tree.createCopy();
    expected.removeChild (expected.getChildWithName ("FolderAdditional"), nullptr);
    expected.getChildWithName ("PacksInstalledRoot").removeAllChildren (nullptr);

    // Deferred children pass the filter too: a tree read deferring its items is written whole.
    for (const auto deferring : { false, true })
    {
        SCOPED_TRACE (deferring ? "read deferring" : "made in memory");
        juce::String error;
        // In the in-memory pass this is a handle to tree itself and not a copy, so the check after
        // the loop would notice if writing removed anything from it.
        const auto source = deferring ? readDeferring (storeCompact (tree), error) : tree;
        ASSERT_EQ (error, "");

        juce::MemoryOutputStream out;
        ASSERT_TRUE (data::compact_tree::write (source, out, dropExtrasAndPacks));
        auto written = readCompact (out.getMemoryBlock(), error);
        ASSERT_EQ (error, "");
        EXPECT_TRUE (written.isEquivalentTo (expected)) << written.toXmlString();
    }
    EXPECT_TRUE (tree.isEquivalentTo (original)) << "the written tree itself keeps everything";
}
