/*
 * Exercises saveFileWhole, PendingWholeFile, syncFolder and removeStalePartialFile on real files.
 * A save writes to a hidden partial file beside the target and renames it over the target at the
 * end, so the target holds either the old content or the new. The fixture gives every test a
 * target with oldText; the tests then provoke failures with a file-size limit, folder permissions,
 * a throwing writer or a killed child process, and compare both the content and the folder
 * listing. The sweep tests age files by hand, because young partial files are spared.
 */
#include <gtest/gtest.h>

#include "platform/WholeFileWriter.h"
#include "support/FileFaults.h"
#include "support/TestHelpers.h"

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::saveFileWhole;

namespace
{
const juce::String oldText ("the old settings, whole");

/** Every name in the folder, hidden ones included: a failed save must add none. */
juce::StringArray listFolder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (file.getFileName());
    // Folder order is not fixed, so the names are sorted to make the listings comparable with a
    // literal array.
    names.sort (false);
    return names;
}

/** The framework's comparison of two empty blocks passes a null pointer to memcmp. */
std::string bytesOf (const juce::MemoryBlock& block)
{
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Gives the permission bits without the file type, or 0 when stat fails, which matches none of the
// expected modes.
unsigned int permissionsOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777u) : 0u;
}

/** Runs the save in a child process as an ordinary user when the tests run as root, whom
    folder permissions do not stop; the child's message comes back through a pipe. */
juce::String saveWithoutPrivileges (const std::function<juce::Result()>& save)
{
    if (::geteuid() != 0)
        return save().getErrorMessage();

    int channel[2];
    if (::pipe (channel) != 0)
        return "no pipe";

    const auto child = ::fork();
    if (child == 0)
    {
        ::close (channel[0]);
        // The group goes first, since a process that has given up root may no longer change it.
        // Exit codes 2 and 3 mark a failed drop of privileges and a failed write to the pipe.
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (2);
        // _exit ends the child without destructors or exit handlers, so it cannot tidy away what
        // the parent still uses.
        const auto message = save().getErrorMessage();
        const auto written = ::write (channel[1], message.toRawUTF8(), message.getNumBytesAsUTF8());
        ::_exit (written < 0 ? 3 : 0);
    }

    ::close (channel[1]);
    juce::MemoryOutputStream received;
    char buffer[512];
    // The loop ends when read returns 0, which happens because the parent has closed its own
    // writing end and the child's closes with its exit.
    for (ssize_t count; (count = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
        received.write (buffer, static_cast<size_t> (count));
    ::close (channel[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    // An empty text would look like a successful save, so a child that broke off is reported
    // separately here.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    return received.toUTF8();
}

using quarn_test::ScopedFileSizeLimit;

// The target is the folder's one entry at the start, so any further name in a listing comes from a
// save or from the test itself.
class WholeFileWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = temporary.getChildFile ("settings");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        target = folder.getChildFile ("Quarn.settings");
        ASSERT_TRUE (target.replaceWithText (oldText));
    }

    // Checks the promise of a failed save: the content is untouched and no partial file remains,
    // hidden ones included.
    void expectOldFileAndNothingElse()
    {
        EXPECT_EQ (target.loadFileAsString(), oldText);
        EXPECT_EQ (listFolder (folder), juce::StringArray ("Quarn.settings"));
    }

    quarn_test::TemporaryFolder temporary;
    juce::File folder, target;
};
} // namespace

TEST_F (WholeFileWriter, ReplacesTheTargetWholeInEveryForm)
{
    // The length of 9 is given because the leading zero byte would end a C string: three control
    // bytes and the six letters of binary.
    const juce::MemoryBlock bytes ("\0\1\2binary", 9);
    const struct
    {
        const char* form;
        std::function<juce::Result()> save;
        // The text case expects 7 bytes: three letters, two bytes for the accented one, and the
        // line ending kept as it is.
        juce::MemoryBlock expected;
    } cases[] = {
        { "bytes", [&] { return saveFileWhole (target, bytes.getData(), bytes.getSize()); }, bytes },
        { "block", [&] { return saveFileWhole (target, bytes); }, bytes },
        { "text", [&] { return saveFileWhole (target, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9\r\n"))); },
          juce::MemoryBlock ("caf\xc3\xa9\r\n", 7) },
        { "stream", [&] { return saveFileWhole (target, [] (juce::OutputStream& out) {
              // Seeking has to work on the stream: abcdef becomes aXcdef after the write at 1, and
              // the write at 6 appends to give aXcdef!.
              out.writeText ("abcdef", false, false, nullptr);
              out.setPosition (1);
              out.writeText ("X", false, false, nullptr);
              out.setPosition (6);
              out.writeText ("!", false, false, nullptr);
              return juce::Result::ok(); }); },
          juce::MemoryBlock ("aXcdef!", 7) },
        { "empty", [&] { return saveFileWhole (target, juce::MemoryBlock()); }, juce::MemoryBlock() },
        { "unsynced", [&] { return saveFileWhole (target, bytes, { 0666, false }); }, bytes },
    };

    for (const auto& c : cases)
    {
        // Starting from oldText again keeps one case from passing on the bytes the previous case
        // left, as several expect the same ones.
        ASSERT_TRUE (target.replaceWithText (oldText));
        const auto saved = c.save();
        EXPECT_TRUE (saved.wasOk()) << c.form << ": " << saved.getErrorMessage();
        juce::MemoryBlock content;
        target.loadFileAsData (content);
        EXPECT_EQ (bytesOf (content), bytesOf (c.expected)) << c.form;
        EXPECT_EQ (listFolder (folder), juce::StringArray ("Quarn.settings")) << c.form;
    }
}

TEST_F (WholeFileWriter, WritesANewFileAndALargeOne)
{
    const auto fresh = folder.getChildFile ("new.bin");
    juce::MemoryBlock large (300000);
    // The pattern repeats every 256 bytes while the pieces are 1000 bytes long, so neighbouring
    // pieces differ and a lost or swapped one shows.
    for (size_t i = 0; i < large.getSize(); ++i)
        large[i] = static_cast<char> (i * 7);

    ASSERT_TRUE (saveFileWhole (fresh, [&] (juce::OutputStream& out) {
        for (size_t offset = 0; offset < large.getSize(); offset += 1000)
            out.write (static_cast<const char*> (large.getData()) + offset, 1000);
        return juce::Result::ok();
    }).wasOk());

    juce::MemoryBlock content;
    fresh.loadFileAsData (content);
    EXPECT_EQ (content, large);
}

TEST_F (WholeFileWriter, AFailedSaveKeepsTheOldFileSaysWhyAndLeavesNothingBehind)
{
    const juce::MemoryBlock large (1 << 20, true);
    const struct
    {
        const char* situation;
        std::function<juce::Result()> save;
        const char* reason;
    } cases[] = {
        { "disk full",
          [&] {
              // The limit ends with the lambda, so it does not touch the checks that follow.
              const ScopedFileSizeLimit limit (4096);
              return saveFileWhole (target, large);
          },
          "disk full" },
        { "disk full while streaming, the writer's own check passing",
          [&] {
              const ScopedFileSizeLimit limit (4096);
              return saveFileWhole (target, [&] (juce::OutputStream& out) {
                  // The writer ignores the failed write and reports success, so the save has to
                  // notice the error from the stream itself.
                  out.write (large.getData(), large.getSize());
                  return juce::Result::ok();
              });
          },
          "disk full" },
        { "disk full, the writer failing because of it",
          [&] {
              const ScopedFileSizeLimit limit (4096);
              return saveFileWhole (target, [&] (juce::OutputStream& out) {
                  // Here the writer reports its own failure, yet the message has to name the full
                  // disk, the cause behind the writer's text.
                  return out.write (large.getData(), large.getSize()) ? juce::Result::ok() : juce::Result::fail ("writer gave up");
              });
          },
          "disk full" },
        { "the writer fails",
          [&] {
              return saveFileWhole (target, [] (juce::OutputStream& out) {
                  out.writeText ("half of it", false, false, nullptr);
                  return juce::Result::fail ("Could not serialise the settings");
              });
          },
          "Could not serialise the settings" },
        { "read-only folder",
          [&] {
              ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
              const auto message = saveWithoutPrivileges ([&] { return saveFileWhole (target, juce::String ("new")); });
              ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
              // A save that wrongly succeeded also arrives here as a failure, but its text lacks
              // the expected reason and is caught below.
              return juce::Result::fail (message);
          },
          "the folder is read-only" },
    };

    for (const auto& c : cases)
    {
        const auto saved = c.save();
        ASSERT_TRUE (saved.failed()) << c.situation;
        EXPECT_TRUE (saved.getErrorMessage().contains (c.reason)) << c.situation << ": " << saved.getErrorMessage();
        if (juce::String (c.reason) != "Could not serialise the settings")
        {
            EXPECT_TRUE (saved.getErrorMessage().startsWith ("Could not write " + target.getFullPathName()))
                << saved.getErrorMessage();
        }
        expectOldFileAndNothingElse();
    }
}

TEST_F (WholeFileWriter, NamesATargetThatIsAFolderOrHasNoFolder)
{
    const auto asFolder = folder.getChildFile ("Kits");
    ASSERT_TRUE (asFolder.createDirectory().wasOk());
    ASSERT_TRUE (asFolder.getChildFile ("inside.txt").replaceWithText ("kept"));
    const auto saved = saveFileWhole (asFolder, juce::String ("new"));
    EXPECT_EQ (saved.getErrorMessage(), "Could not write " + asFolder.getFullPathName() + ": it is a folder");
    EXPECT_EQ (asFolder.getChildFile ("inside.txt").loadFileAsString(), "kept");

    const auto orphan = folder.getChildFile ("missing/deeper/file.txt");
    EXPECT_EQ (saveFileWhole (orphan, juce::String ("new")).getErrorMessage(),
               "Could not write " + orphan.getFullPathName() + ": the folder does not exist");
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    EXPECT_EQ (listFolder (folder), juce::StringArray ({ "Kits", "Quarn.settings" }));
}

TEST_F (WholeFileWriter, AWriterThatThrowsLeavesTheOldFileAndNoTemporaryFile)
{
    EXPECT_THROW (saveFileWhole (target, [] (juce::OutputStream& out) -> juce::Result {
                      out.writeText ("half of the new file", false, false, nullptr);
                      // Flushing first pushes the bytes out, so there is a partly written file to
                      // clear away when the exception passes through.
                      out.flush();
                      throw std::runtime_error ("serialiser broke");
                  }),
                  std::runtime_error);
    expectOldFileAndNothingElse();
}

TEST_F (WholeFileWriter, AProcessKilledBetweenWriteAndRenameLeavesTheOldFile)
{
    const auto child = ::fork();
    if (child == 0)
    {
        // SIGKILL cannot be handled, so nothing of the save runs after it: no clean-up and no
        // rename. The flush before it makes sure the new content has left the stream.
        saveFileWhole (target, [] (juce::OutputStream& out) {
            out.writeText ("the new settings, complete", false, false, nullptr);
            out.flush();
            ::kill (::getpid(), SIGKILL);
            return juce::Result::ok();
        });
        ::_exit (0);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    // Reaching _exit would mean the save had gone past the kill, and the rest of the test would
    // prove nothing.
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);

    EXPECT_EQ (target.loadFileAsString(), oldText);
    // What the dead process wrote is only under a hidden name beside it.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        EXPECT_TRUE (file == target || file.isHidden()) << file.getFileName();
}

TEST_F (WholeFileWriter, CreatesAPrivateFileWithItsModeFromTheStart)
{
    ::chmod (target.getFullPathName().toRawUTF8(), 0644);
    // Stays 0 if no second file is found during the write, which fails the comparison with 0600
    // below.
    unsigned int modeWhileWriting = 0;

    const auto saved = saveFileWhole (target, [&] (juce::OutputStream& out) {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (file != target)
                modeWhileWriting = permissionsOf (file);
        out.writeText ("secret", false, false, nullptr);
        return juce::Result::ok();
    }, { 0600, true });

    ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_EQ (modeWhileWriting, 0600u);
    EXPECT_EQ (permissionsOf (target), 0600u);
    EXPECT_EQ (target.loadFileAsString(), "secret");
}

TEST_F (WholeFileWriter, APendingFileIsCommittedOrRemoved)
{
    {
        // Three lives of a pending file follow: committed, dropped without a commit, and committed
        // while still empty, which counts as a failure.
        platform::PendingWholeFile pending (target);
        ASSERT_TRUE (pending.getStatus().wasOk());
        EXPECT_TRUE (pending.getFile().existsAsFile()) << "made, empty, for the writer to fill";
        EXPECT_EQ (pending.getFile().getSize(), 0);
        EXPECT_EQ (pending.getFile().getParentDirectory(), folder);
        EXPECT_EQ (pending.getFile().getFileExtension(), ".settings");
        // replaceWithText puts a new file at this path, so commit has to take whatever stands
        // there and not rely on a descriptor from before.
        ASSERT_TRUE (pending.getFile().replaceWithText ("made by another library"));
        ASSERT_TRUE (pending.commit().wasOk());
    }
    EXPECT_EQ (target.loadFileAsString(), "made by another library");
    EXPECT_EQ (listFolder (folder), juce::StringArray ("Quarn.settings"));

    {
        platform::PendingWholeFile abandoned (target);
        ASSERT_TRUE (abandoned.getFile().replaceWithText ("cut short"));
    }
    EXPECT_EQ (target.loadFileAsString(), "made by another library");
    EXPECT_EQ (listFolder (folder), juce::StringArray ("Quarn.settings"));

    {
        platform::PendingWholeFile neverWritten (target);
        EXPECT_TRUE (neverWritten.commit().failed());
    }
    EXPECT_EQ (target.loadFileAsString(), "made by another library");

    const auto asFolder = folder.getChildFile ("Kits");
    ASSERT_TRUE (asFolder.createDirectory().wasOk());
    // A folder as target comes to light at commit; until then the pending file can be made and
    // written.
    platform::PendingWholeFile intoFolder (asFolder);
    ASSERT_TRUE (intoFolder.getFile().replaceWithText ("made by another library"));
    EXPECT_EQ (intoFolder.commit().getErrorMessage(), "Could not write " + asFolder.getFullPathName() + ": it is a folder");
    EXPECT_TRUE (asFolder.isDirectory());
}

TEST_F (WholeFileWriter, SyncsAFolderOrSaysWhyNot)
{
    EXPECT_TRUE (platform::syncFolder (folder).wasOk());

    const auto missing = folder.getChildFile ("missing");
    EXPECT_EQ (platform::syncFolder (missing).getErrorMessage(),
               "Could not sync " + missing.getFullPathName() + ": the folder does not exist");
}

namespace
{
/** Makes the file look as old as a save killed long ago left it. */
void age (const juce::File& file)
{
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));
}

juce::File makeAged (const juce::File& file, const juce::String& text = "cut short")
{
    EXPECT_TRUE (file.replaceWithText (text));
    // Ageing comes last because writing would set the time to now again.
    age (file);
    return file;
}

/** What another instance writing the file holds: a lock on a descriptor of its own. */
struct OtherInstanceWrite
{
    // flock ties the lock to the open descriptor, so this conflicts with a lock tried through
    // another descriptor even within one process. Closing the descriptor releases it.
    explicit OtherInstanceWrite (const juce::File& file) : descriptor (::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC))
    {
        EXPECT_GE (descriptor, 0);
        EXPECT_EQ (::flock (descriptor, LOCK_EX | LOCK_NB), 0);
    }
    ~OtherInstanceWrite() { ::close (descriptor); }
    int descriptor;
};
} // namespace

// A save killed midway leaves its hidden temporary file (and a database's journal beside it);
// the next look at the folder clears them, but never a write still under way, here or in
// another instance that shares the folder, and never a name that is not a save's.
TEST_F (WholeFileWriter, ASweepRemovesOnlyWhatKilledSavesLeftBehind)
{
    // A save's name is a dot, the target's name, a hexadecimal tag, partial and the target's
    // extension; the tag's length may vary, as ff and 12ab show.
    const auto kit = makeAged (folder.getChildFile (".Kit.3fa9c0d1e2b4a5f6.partial.qdkp"));
    const auto journal = makeAged (folder.getChildFile (".Kit.3fa9c0d1e2b4a5f6.partial.qdkp-journal"));
    const auto sequence = makeAged (folder.getChildFile (".Groove 2.ff.partial.qseq"));
    const auto orphanJournal = makeAged (folder.getChildFile (".Old.12ab.partial.qdkp-journal"));

    // The order matters: the journal is asked about while its file still exists and is refused,
    // then goes along with the file.
    EXPECT_FALSE (platform::removeStalePartialFile (journal)) << "a journal goes with its file";
    EXPECT_TRUE (platform::removeStalePartialFile (kit));
    EXPECT_FALSE (kit.exists());
    EXPECT_FALSE (journal.exists()) << "the journal went with it";
    EXPECT_TRUE (platform::removeStalePartialFile (sequence));
    EXPECT_TRUE (platform::removeStalePartialFile (orphanJournal));
    expectOldFileAndNothingElse();

    // Each name breaks the pattern in its own way: no partial mark, no leading dot, zz not
    // hexadecimal, a further ending, a misspelt mark, and a plain hidden file.
    const juce::StringArray notOurs { ".Kit.qdkp", "Kit.3fa9.partial.qdkp", ".Kit.zz.partial.qdkp", ".Kit.3fa9.partial.qdkp.bak",
                                      ".Kit.3fa9.partialx.qdkp", ".hidden" };
    for (const auto& name : notOurs)
    {
        const auto other = makeAged (folder.getChildFile (name));
        EXPECT_FALSE (platform::removeStalePartialFile (other)) << name;
        EXPECT_TRUE (other.existsAsFile()) << name;
        other.deleteFile();
    }

    const auto justMade = folder.getChildFile (".Kit.77.partial.qdkp");
    ASSERT_TRUE (justMade.replaceWithText ("being written"));
    EXPECT_FALSE (platform::removeStalePartialFile (justMade)) << "too young to tell from a write about to lock it";

    const auto othersWrite = makeAged (folder.getChildFile (".Kit.88.partial.qdkp"), "another instance writes it");
    const auto othersJournal = makeAged (folder.getChildFile (".Kit.88.partial.qdkp-journal"));
    {
        // The file is aged, so the lock alone protects it, and the journal is protected through
        // the lock on its file.
        const OtherInstanceWrite write (othersWrite);
        EXPECT_FALSE (platform::removeStalePartialFile (othersWrite)) << "another instance's write in progress";
        EXPECT_FALSE (platform::removeStalePartialFile (othersJournal));
        EXPECT_TRUE (othersWrite.existsAsFile());
        EXPECT_TRUE (othersJournal.existsAsFile());
    }
    EXPECT_TRUE (platform::removeStalePartialFile (othersWrite)) << "its writer is gone";
    EXPECT_FALSE (othersJournal.exists());
    justMade.deleteFile();
    expectOldFileAndNothingElse();
}

TEST_F (WholeFileWriter, ASweepLeavesThisProcesssOwnSavesInProgressAlone)
{
    {
        platform::PendingWholeFile pending (target);
        ASSERT_TRUE (pending.getStatus().wasOk());
        const auto journal = makeAged (juce::File (pending.getFile().getFullPathName() + "-journal"));
        ASSERT_TRUE (pending.getFile().replaceWithText ("a database being written"));
        // Ageing the pending file rules out its youth as the reason it is spared.
        age (pending.getFile());
        EXPECT_FALSE (platform::removeStalePartialFile (pending.getFile()));
        EXPECT_FALSE (platform::removeStalePartialFile (journal));
        // Removed by hand, so that it does not show in the listing at the end.
        EXPECT_TRUE (journal.deleteFile());
        ASSERT_TRUE (pending.commit().wasOk());
    }
    EXPECT_EQ (target.loadFileAsString(), "a database being written");

    auto swept = false;
    auto seen = 0;
    const auto saved = saveFileWhole (target, [this, &swept, &seen] (juce::OutputStream& out)
    {
        out.writeText ("written meanwhile", false, false, nullptr);
        out.flush();
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*"))
        {
            ++seen;
            age (file);
            // The call stands before swept, so a removal already recorded does not short-circuit
            // the later calls.
            swept = platform::removeStalePartialFile (file) || swept;
        }
        return juce::Result::ok();
    });
    ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    // One hidden file must have been found, or swept would be false without anything having been
    // tried.
    EXPECT_EQ (seen, 1);
    EXPECT_FALSE (swept);
    EXPECT_EQ (target.loadFileAsString(), "written meanwhile");
    EXPECT_EQ (listFolder (folder), juce::StringArray ("Quarn.settings"));
}
