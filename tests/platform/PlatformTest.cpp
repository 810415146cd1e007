/*
 * Exercises the small platform helpers for path text, per-user folders, the trash, the launcher
 * and the list of mounted volumes. Where a ScopedOverride is set, it holds until its scope ends:
 * folders point into a temporary one, and a launch is recorded as its argument list instead of
 * being started. PathText works on text and takes no override. The volume test uses the real
 * kernel mount table and is compiled on Linux alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Folders.h"
#include "platform/Launcher.h"
#include "platform/MountedVolumes.h"
#include "platform/PathText.h"
#include "platform/Trash.h"
#include "support/TestHelpers.h"

#if JUCE_LINUX
 #include <sys/mount.h>
#endif

using namespace platform;

TEST (PathText, RecognisesWindowsAndNativeAbsolutePaths)
{
    // A bare drive such as C: counts as absolute, while C:kick.wav does not, because it is
    // relative to that drive's current folder. The expected values do not depend on the platform
    // the test runs on.
    const struct { const char* path; bool absolute; } cases[] = {
        { "C:\\Samples\\kick.wav", true }, { "d:/Samples/kick.wav", true }, { "C:", true },
        { "\\\\server\\share\\kick.wav", true }, { "/home/user/kick.wav", true },
        { "Samples\\kick.wav", false }, { "Samples/kick.wav", false }, { "C:kick.wav", false },
        { "kick.wav", false }, { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PathText::isAbsolute (c.path), c.absolute) << c.path;
}

TEST (PathText, SplitsAtEitherSeparator)
{
    EXPECT_EQ (PathText::split ("C:\\Samples/Drums\\\\kick.wav"), juce::StringArray ({ "C:", "Samples", "Drums", "kick.wav" }));
    EXPECT_EQ (PathText::split ("/a/b/"), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (PathText::getFileName ("C:\\Samples\\kick.wav"), "kick.wav");
    EXPECT_EQ (PathText::getFileName ("Samples/snare 1.wav"), "snare 1.wav");
    EXPECT_EQ (PathText::getFileName (""), "");
}

TEST (PathText, ResolvesOnlyInsideTheFolder)
{
    quarn_test::TemporaryFolder temp;
    const auto& base = temp.get();

    EXPECT_EQ (PathText::resolveInside (base, "Samples\\Kit 1/kick.wav"), base.getChildFile ("Samples/Kit 1/kick.wav"));

    // A dot part is refused even where the path would stay inside, as in a/./b.wav, and so is a
    // pair of dots at the start or further in. The last two entries hold no name to resolve at
    // all.
    const char* refused[] = { "../escape.wav", "Samples/../../escape.wav", "a/./b.wav", "/etc/passwd",
                              "C:\\Windows\\x.dll", "C:relative.wav", "\\\\server\\share\\x", "\\rooted.wav", "", "//" };
    for (auto* path : refused)
        EXPECT_FALSE (PathText::resolveInside (base, path).has_value()) << path;
    EXPECT_FALSE (PathText::resolveInside (juce::File(), "kick.wav").has_value());

    // 20000 levels make a text of 40008 characters, so a resolver that recursed for each level or
    // capped the length would show here. The expected file is built from one joined string rather
    // than level by level.
    const auto deep = juce::String::repeatedString ("a/", 20000) + "kick.wav";
    EXPECT_EQ (PathText::resolveInside (base, deep), juce::File (base.getFullPathName() + "/" + deep));
    // The root already ends in a separator, so joining must not add a second one.
    EXPECT_EQ (PathText::resolveInside (juce::File ("/"), "Samples/kick.wav"), juce::File ("/Samples/kick.wav"));
}

TEST (Folders, OverridesAreScoped)
{
    quarn_test::TemporaryFolder temp;
    const auto systemRoaming = Folders::getRoamingAppData();
    {
        Folders::ScopedOverride folders (temp.getChildFile ("roaming"), temp.getChildFile ("common"));
        EXPECT_EQ (Folders::getRoamingAppData(), temp.getChildFile ("roaming"));
        EXPECT_EQ (Folders::getAllUsersData(), temp.getChildFile ("common"));
    }
    EXPECT_EQ (Folders::getRoamingAppData(), systemRoaming);
    EXPECT_TRUE (systemRoaming.isAbsolutePath (systemRoaming.getFullPathName()));
}

TEST (Trash, MovesIntoAFreshTrashFolderAndKeepsSameNamedEntriesApart)
{
    quarn_test::TemporaryFolder temp;
    // None of the folders no, trash and yet exists, so the first move has to create the whole
    // chain.
    Trash::ScopedOverride trashHere (temp.getChildFile ("no/trash/yet"));

    // Both rounds trash a folder of the same name. Round 0 takes files/Sequence_Beat and round 1
    // has to step aside to files/Sequence_Beat.1, so the text inside tells which is which.
    for (int round = 0; round < 2; ++round)
    {
        const auto folder = temp.getChildFile ("Sequence_Beat");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("Beat.qnd").replaceWithText ("round " + juce::String (round)));
        EXPECT_EQ (Trash::moveToTrash (folder), "");
        EXPECT_FALSE (folder.exists());
    }

    const auto trash = Trash::getTrashFolder();
    EXPECT_EQ (trash.getChildFile ("files/Sequence_Beat/Beat.qnd").loadFileAsString(), "round 0");
    EXPECT_EQ (trash.getChildFile ("files/Sequence_Beat.1/Beat.qnd").loadFileAsString(), "round 1");
    const auto info = trash.getChildFile ("info/Sequence_Beat.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=")) << info;
    EXPECT_TRUE (info.contains ("DeletionDate="));

    // moveToTrash returns an error text that is empty on success, so a missing file has to give
    // some text.
    EXPECT_NE (Trash::moveToTrash (temp.getChildFile ("missing.qnd")), "");
}

TEST (Launcher, OpensOnlyWebLinksWithAnArgumentVector)
{
    std::vector<juce::StringArray> started;
    // Answering true reports a successful start, so openLink returns true exactly when it accepts
    // a link.
    Launcher::ScopedOverride capture ([&] (const juce::StringArray& args) { started.push_back (args); return true; });

    // Semicolon, dollar and brackets pass because the link travels as one argument and no shell
    // reads it, whereas a space is refused. A leading dash is refused too, since a program could
    // take such an argument for an option.
    const struct { const char* url; bool opened; } cases[] = {
        { "https://example.com/account", true }, { "HTTP://example.com", true },
        { "https://example.com/a;rm -rf ~", false }, { "https://example.com/a;rm$(x)", true },
        { "file:///etc/passwd", false }, { "javascript:alert(1)", false }, { "ftp://example.com", false },
        { "https:", false }, { "", false }, { "-https://example.com", false },
    };
    for (const auto& c : cases)
    {
        started.clear();
        EXPECT_EQ (Launcher::openLink (c.url), c.opened) << c.url;
        if (c.opened)
        {
            ASSERT_EQ (started.size(), 1u);
            EXPECT_EQ (started[0], juce::StringArray ({ "xdg-open", c.url })) << "the link is one argument, untouched";
        }
        else
        {
            EXPECT_TRUE (started.empty()) << c.url;
        }
    }
}

TEST (Launcher, AProgramThatIsNowhereOnThePathStartsNothingAndSaysSo)
{
    quarn_test::TemporaryFolder emptyFolder;
    // PATH belongs to the whole process, so it is put back before the results are checked. No
    // override is set here, because the real search for the program is what is tested.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", emptyFolder.get().getFullPathName().toRawUTF8(), 1);
    const auto opened = Launcher::openLink ("https://example.com/help");
    const auto revealed = Launcher::revealInFileManager (emptyFolder.get());
    ::setenv ("PATH", previous.toRawUTF8(), 1);
    EXPECT_FALSE (opened) << "no browser could be started";
    EXPECT_FALSE (revealed);
}

TEST (Launcher, RevealsTheContainingFolder)
{
    quarn_test::TemporaryFolder temp;
    const auto file = temp.getChildFile ("kick; echo x.wav");
    ASSERT_TRUE (file.create().wasOk());

    std::vector<juce::StringArray> started;
    Launcher::ScopedOverride capture ([&] (const juce::StringArray& args) { started.push_back (args); return true; });
    EXPECT_TRUE (Launcher::revealInFileManager (file));
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], juce::StringArray (juce::String ("xdg-open"), temp.get().getFullPathName()));
    EXPECT_FALSE (Launcher::revealInFileManager (temp.getChildFile ("gone/kick.wav")));
}

#if JUCE_LINUX
namespace
{
struct VolumeListWatcher final : platform::MountedVolumeListChangeDetector
{
    void mountedVolumeListChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

// The kernel marks the mount table when a volume comes or goes; the message loop hands that on
// without any poll, so nothing of the detector wakes while nothing is mounted.
TEST (MountedVolumes, AVolumeThatIsMountedAndUnmountedIsHeardWithoutPolling)
{
    quarn_test::TemporaryFolder folder;
    const auto mountPoint = folder.get().getChildFile ("volume");
    ASSERT_TRUE (mountPoint.createDirectory());

    // The kernel's table says its size is 0; a reader that trusted that saw no volume at all.
    EXPECT_TRUE (platform::MountedVolumeListChangeDetector::getMountedVolumes().contains ("/"));

    VolumeListWatcher watcher;
    EXPECT_FALSE (watcher.isPolling());
    // tmpfs needs no device, but mounting needs privileges. The checks above have already run by
    // the time an ordinary user's run is skipped.
    if (::mount ("quarn-test", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << quarn_test::absentFromMachine << "mounting needs privileges this run does not have";

    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return watcher.changes == 1; }));
    EXPECT_TRUE (platform::MountedVolumeListChangeDetector::getMountedVolumes().contains (mountPoint.getFullPathName()));

    ::umount (mountPoint.getFullPathName().toRawUTF8());
    EXPECT_TRUE (quarn_test::pumpUntil ([&] { return watcher.changes == 2; }));
}
#endif
