/*
 * Checks how paths are sorted into regular files, folders and everything else, by running one
 * table of real file system entries through the three query functions. Links are judged by what
 * they point to. The same FIFO then goes to InputGuard's reader, which must refuse it too.
 */
#include <gtest/gtest.h>

#include "data/InputGuard.h"
#include "data/RegularFile.h"
#include "support/TestHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

TEST (RegularFile, OnlyPlainFilesAndFoldersPassAndNothingIsOpened)
{
    quarn_test::TemporaryFolder folder;
    const auto plain = folder.getChildFile ("kit.qdkp");
    ASSERT_TRUE (plain.replaceWithText ("bytes"));
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto linkToPlain = folder.getChildFile ("link.qdkp");
    ASSERT_TRUE (plain.createSymbolicLink (linkToPlain, true));
    const auto linkToFifo = folder.getChildFile ("link.wav");
    ASSERT_TRUE (fifo.createSymbolicLink (linkToFifo, true));

    struct Case
    {
        const char* name;
        juce::File file;
        bool regular, isFolder;
    };
    // Reading /dev/zero would never reach an end, and opening a FIFO can wait for a writer, so
    // these kinds must be told apart without opening them.
    const Case cases[] {
        { "plain file", plain, true, false },
        { "link to a plain file", linkToPlain, true, false },
        { "folder", folder.get(), false, true },
        { "FIFO", fifo, false, false },
        { "link to a FIFO", linkToFifo, false, false },
        { "device", juce::File ("/dev/zero"), false, false },
        { "missing", folder.getChildFile ("missing.qdkp"), false, false },
        { "no path", juce::File(), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (data::isRegularFile (c.file), c.regular);
        EXPECT_EQ (data::isFolder (c.file), c.isFolder);
        // checkRegularFile returns the reason for a refusal, so a folder gets one as well.
        EXPECT_EQ (data::checkRegularFile (c.file).isEmpty(), c.regular);
    }

    // The guard's reader asks the same: a FIFO is refused at once, never opened.
    juce::MemoryBlock bytes;
    juce::String error;
    EXPECT_FALSE (data::InputGuard::readFile (fifo, data::inputLimits::smallFile, bytes, error));
    // Compares the whole message, so changing its wording or quotes means changing this line.
    EXPECT_EQ (error, "\"" + fifo.getFullPathName() + "\" is not a readable file.");
}
