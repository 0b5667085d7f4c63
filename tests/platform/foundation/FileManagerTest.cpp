/*
 * Checks the file manager, path helpers and atomic writer against real files in a home folder made
 * for each test. Paths are built under that home, content goes in through bytes() and comes back
 * through text(), and failures are checked by their errno values. The fixture also installs a
 * manual clock, so dates of files made through the manager can be compared exactly after each
 * advance. The last tests cover atomic writes: permissions, leftovers of an interrupted write, the
 * order of flush and rename, and failure.
 */
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/platform/foundation/SaveSteps.h"
#include "tests/support/TestHome.h"

namespace {

constexpr double kStart = 1481500800.0;   // 2016-12-12 00:00:00 UTC

NSData bytes(std::string_view text) { return NSData(text.begin(), text.end()); }

// A missing result becomes a visible marker, so a comparison can tell a file that is empty from
// one that can't be read.
std::string text(const std::optional<NSData>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<nothing>");
}

// A fresh home, and the app's clock stopped at a known time so file dates can be checked exactly.
class FileManagerTest : public ::testing::Test {
protected:
    std::string pathIn(std::string_view relative) const { return NSStringByAppendingPathComponent(home.path(), relative); }

    // Members are built in this order before each test body, so the home exists and the clock
    // stands at kStart when the body begins.
    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew(kStart);
    NSFileManager& files = NSFileManager::defaultManager();
};

TEST_F(FileManagerTest, TheHomeHasThePhonesFolders) {
    EXPECT_EQ(NSHomeDirectory(), home.path());
    EXPECT_EQ(NSDocumentDirectoryPath(), home.path() + "/Documents");
    EXPECT_EQ(NSCachesDirectoryPath(), home.path() + "/Library/Caches");
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true),
              std::vector<std::string>{home.path() + "/Library/Caches"});
    // Unlike the other folders, this one ends with a slash, so a file name can be appended
    // directly.
    EXPECT_EQ(NSTemporaryDirectory(), home.path() + "/tmp/");
    for (const std::string& folder : {NSDocumentDirectoryPath(), NSCachesDirectoryPath(), NSTemporaryDirectory()}) {
        // Starts as false, so a true afterwards can only come from the call.
        bool isDirectory = false;
        EXPECT_TRUE(files.fileExistsAtPath(folder, isDirectory)) << folder;
        EXPECT_TRUE(isDirectory) << folder;
    }
}

TEST_F(FileManagerTest, PathComponentsJoinWithOneSlash) {
    // Slashes at the joint collapse to one however many there are on either side: "/a//" and "//b"
    // give "/a/b". Slashes inside the component stay, and an empty part adds none.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"}, {"/a//", "//b", "/a/b"},
        {"/", "b", "/b"},    {"a", "b/c", "a/b/c"}, {"/a", "", "/a"},    {"", "b", "b"},
    };
    for (const auto& [base, component, joined] : cases)
        EXPECT_EQ(NSStringByAppendingPathComponent(base, component), joined) << base << " + " << component;
}

TEST_F(FileManagerTest, FoldersAreCreatedWithOrWithoutTheirParents) {
    std::string deep = pathIn("Library/Caches/FileTables/a/b");
    std::error_code error;
    // More than the last folder is missing, and without intermediates only the last may be
    // created.
    EXPECT_FALSE(files.createDirectoryAtPath(deep, false, &error));
    EXPECT_EQ(error.value(), ENOENT);
    EXPECT_FALSE(files.fileExistsAtPath(deep));

    EXPECT_TRUE(files.createDirectoryAtPath(deep, true));
    EXPECT_TRUE(files.createDirectoryAtPath(deep, true));   // already there: fine with intermediates
    // The same existing folder that was accepted with intermediates is an error without them.
    EXPECT_FALSE(files.createDirectoryAtPath(deep, false, &error));
    EXPECT_EQ(error.value(), EEXIST);

    ASSERT_TRUE(files.createFileAtPath(pathIn("plain"), bytes("x")));
    // Asking for intermediates excuses only an existing folder; a plain file of that name still
    // fails, with ENOTDIR rather than EEXIST.
    EXPECT_FALSE(files.createDirectoryAtPath(pathIn("plain"), true, &error));
    EXPECT_EQ(error.value(), ENOTDIR);
    EXPECT_FALSE(files.createDirectoryAtPath(pathIn("plain/below"), true));
}

TEST_F(FileManagerTest, WriteReadListAndRemove) {
    std::string folder = pathIn("Library/Caches/FileTables");
    ASSERT_TRUE(files.createDirectoryAtPath(folder, true));
    ASSERT_TRUE(files.createFileAtPath(folder + "/b", bytes("second")));
    ASSERT_TRUE(files.writeData(bytes("first"), folder + "/a", true));
    // Writing no bytes must still create the file; it appears in the listing below and reads back
    // as empty, not as missing.
    ASSERT_TRUE(files.writeData(bytes(""), folder + "/empty", false));
    ASSERT_TRUE(files.createDirectoryAtPath(folder + "/sub", false));

    EXPECT_EQ(text(files.contentsAtPath(folder + "/a")), "first");
    EXPECT_EQ(text(files.contentsAtPath(folder + "/empty")), "");
    // Bare names in sorted order, folders included; "b" was created before "a", so this is not
    // creation order.
    EXPECT_EQ(files.contentsOfDirectoryAtPath(folder), (std::vector<std::string>{"a", "b", "empty", "sub"}));
    EXPECT_EQ(files.attributesOfItemAtPath(folder + "/b")->size, 6u);
    EXPECT_TRUE(files.attributesOfItemAtPath(folder + "/sub")->isDirectory);

    ASSERT_TRUE(files.writeData(bytes("replaced"), folder + "/a", false));
    EXPECT_EQ(text(files.contentsAtPath(folder + "/a")), "replaced");

    EXPECT_TRUE(files.removeItemAtPath(folder));   // with everything in it
    EXPECT_FALSE(files.fileExistsAtPath(folder));
    std::error_code error;
    EXPECT_FALSE(files.removeItemAtPath(folder, &error));
    EXPECT_EQ(error.value(), ENOENT);
}

TEST_F(FileManagerTest, MissingItemsReadAsNothing) {
    std::error_code error;
    EXPECT_FALSE(files.contentsAtPath(pathIn("missing")).has_value());
    EXPECT_FALSE(files.contentsAtPath(home.path()).has_value());   // a folder is not a file
    EXPECT_FALSE(files.contentsOfDirectoryAtPath(pathIn("missing"), &error).has_value());
    EXPECT_EQ(error.value(), ENOENT);
    EXPECT_FALSE(files.attributesOfItemAtPath(pathIn("missing")).has_value());
    EXPECT_FALSE(files.fileExistsAtPath(""));
    // Writing does not create missing parent folders, even when atomic.
    EXPECT_FALSE(files.writeData(bytes("x"), pathIn("no/such/folder/file"), true));
}

TEST_F(FileManagerTest, MovesAndCopiesNeverReplace) {
    ASSERT_TRUE(files.createFileAtPath(pathIn("one"), bytes("1")));
    ASSERT_TRUE(files.createFileAtPath(pathIn("two"), bytes("2")));
    std::error_code error;
    // A plain POSIX rename would silently replace the target, so the manager has to refuse an
    // existing one itself.
    EXPECT_FALSE(files.moveItemAtPath(pathIn("one"), pathIn("two"), &error));
    EXPECT_EQ(error.value(), EEXIST);
    EXPECT_FALSE(files.copyItemAtPath(pathIn("one"), pathIn("two")));
    // Neither refused call may have touched the target's content.
    EXPECT_EQ(text(files.contentsAtPath(pathIn("two"))), "2");

    EXPECT_TRUE(files.copyItemAtPath(pathIn("one"), pathIn("Documents/one")));
    EXPECT_TRUE(files.moveItemAtPath(pathIn("two"), pathIn("three")));
    EXPECT_EQ(text(files.contentsAtPath(pathIn("Documents/one"))), "1");
    EXPECT_EQ(text(files.contentsAtPath(pathIn("three"))), "2");
    EXPECT_FALSE(files.fileExistsAtPath(pathIn("two")));
    // The earlier move took the source away, so this fails for the missing source and not for the
    // target, which is free.
    EXPECT_FALSE(files.moveItemAtPath(pathIn("two"), pathIn("four"), &error));
    EXPECT_EQ(error.value(), ENOENT);
}

// Dates are on the app's clock: a cache that asks "made today?" or "older than a week?" gets the
// answer the clock gives, not the machine's.
TEST_F(FileManagerTest, FileDatesFollowTheAppsClock) {
    std::string path = pathIn("Library/Caches/province");
    ASSERT_TRUE(files.createFileAtPath(path, bytes("v1")));
    auto made = files.attributesOfItemAtPath(path);
    EXPECT_EQ(made->creationDate.timeIntervalSince1970, kStart);
    EXPECT_EQ(made->modificationDate.timeIntervalSince1970, kStart);

    clock->advance(3600);
    // Writing without the atomic flag keeps the file and so its creation date; only the
    // modification date moves, to kStart + 3600.
    ASSERT_TRUE(files.writeData(bytes("v2"), path, false));   // rewritten in place: still the same file
    auto rewritten = files.attributesOfItemAtPath(path);
    EXPECT_EQ(rewritten->creationDate.timeIntervalSince1970, kStart);
    EXPECT_EQ(rewritten->modificationDate.timeIntervalSince1970, kStart + 3600);

    clock->advance(86400);
    ASSERT_TRUE(files.moveItemAtPath(path, path + ".moved"));   // a move keeps both dates
    EXPECT_EQ(files.attributesOfItemAtPath(path + ".moved")->creationDate.timeIntervalSince1970, kStart);
    ASSERT_TRUE(files.copyItemAtPath(path + ".moved", path));   // a copy is a new file
    // The clock has advanced by 3600 and then 86400 seconds, and the copy is dated from that
    // moment, not from its source.
    EXPECT_EQ(files.attributesOfItemAtPath(path)->creationDate.timeIntervalSince1970, kStart + 3600 + 86400);

    clock->advance(60);
    ASSERT_TRUE(files.writeData(bytes("v3"), path + ".moved", true));   // replaced atomically: a new file
    auto replaced = files.attributesOfItemAtPath(path + ".moved");
    // An atomic write puts a new file under the name, so the creation date is lost too. Code that
    // judges a file's age by creation date sees it restart with each atomic write.
    EXPECT_EQ(replaced->creationDate.timeIntervalSince1970, kStart + 3600 + 86400 + 60);
    EXPECT_EQ(replaced->modificationDate.timeIntervalSince1970, kStart + 3600 + 86400 + 60);

    // The modification date can be set to any time, here a week before the clock's start and so
    // earlier than the file's own creation.
    EXPECT_TRUE(files.setModificationDate(NSDate{kStart - 604800}, path));
    EXPECT_EQ(files.attributesOfItemAtPath(path)->modificationDate.timeIntervalSince1970, kStart - 604800);

    ASSERT_TRUE(files.createDirectoryAtPath(pathIn("Library/Caches/FileTables"), true));
    EXPECT_EQ(files.attributesOfItemAtPath(pathIn("Library/Caches/FileTables"))->creationDate.timeIntervalSince1970,
              kStart + 3600 + 86400 + 60);
}

TEST_F(FileManagerTest, AFileMadeElsewhereHasTheFileSystemsCreationDate) {
    std::string path = pathIn("foreign");
    // This file is dated by the machine's real time, not the manual clock, so it can only be
    // placed between two readings.
    std::time_t before = std::time(nullptr);
    std::ofstream(path) << "made without the file manager";
    // time() reads a coarse clock, which the file system's finer stamp may already have passed.
    std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    auto attributes = files.attributesOfItemAtPath(path);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_GE(attributes->creationDate.timeIntervalSince1970, double(before));
    // The readings are whole seconds while the stamp has a fraction: a file made at 100.7 with a
    // second reading of 100 must still pass, hence the extra second.
    EXPECT_LT(attributes->creationDate.timeIntervalSince1970, double(after + 1));
}

// Atomic writes

TEST_F(FileManagerTest, AnAtomicWriteGivesTheModeWhateverTheUmask) {
    // A mask of 0 would leave extra permissions on a carelessly created file, and 0077 would strip
    // 0644 down to 0600, so the mode has to be set explicitly. The last case also replaces a 0644
    // file, whose old mode must not survive.
    const std::pair<mode_t, unsigned> cases[] = {{0, 0600}, {0077, 0644}, {0022, 0600}};
    for (const auto& [mask, mode] : cases) {
        mode_t previous = umask(mask);
        bool written = AtomicFile::write(pathIn("secret"), std::string("s"), mode);
        // The mask belongs to the whole process. It is restored before the assertion, because a
        // failed ASSERT_TRUE leaves the test at once.
        umask(previous);
        ASSERT_TRUE(written);
        EXPECT_EQ(files.attributesOfItemAtPath(pathIn("secret"))->permissions, mode) << "umask " << mask;
    }
}

TEST_F(FileManagerTest, AnInterruptedWriteLeavesThePreviousContent) {
    std::string path = pathIn("Library/Preferences/state.json");
    ASSERT_TRUE(AtomicFile::write(path, std::string("old, complete")));
    // What a crash between writing the temporary file and renaming it leaves behind.
    std::string leftover = pathIn("Library/Preferences/.state.json.tmp-Ab12Cd");
    std::ofstream(leftover) << "new, half writ";
    // Ties the handmade name to the form the writer recognises; otherwise the cleanup below would
    // be tested on a file it has no reason to remove.
    ASSERT_TRUE(AtomicFile::isTemporaryName(".state.json.tmp-Ab12Cd"));

    EXPECT_EQ(text(AtomicFile::read(path)), "old, complete");
    // Takes the target's path, not the leftover's, and finds the temporary files that belong to it
    // while leaving the target alone.
    AtomicFile::removeLeftovers(path);
    EXPECT_FALSE(files.fileExistsAtPath(leftover));
    EXPECT_EQ(text(AtomicFile::read(path)), "old, complete");

    // A completed write leaves nothing but the target.
    ASSERT_TRUE(AtomicFile::write(path, std::string("new, complete")));
    EXPECT_EQ(files.contentsOfDirectoryAtPath(pathIn("Library/Preferences")), std::vector<std::string>{"state.json"});
    EXPECT_EQ(text(AtomicFile::read(path)), "new, complete");
}

// The temporary file is flushed before it takes the target's name, and the folder after: a power loss
// leaves under the name only what was on disk before it got it.
TEST_F(FileManagerTest, AnAtomicWriteFlushesTheFileBeforeItsRenameAndTheFolderAfter) {
    const std::string path = pathIn("Library/Preferences/state.json");
    // Must exist before the write so that it sees the steps. The list is compared whole, so a
    // missing, extra or swapped step fails the test.
    SaveSteps steps(path);
    ASSERT_TRUE(AtomicFile::write(path, std::string("complete")));
    EXPECT_EQ(steps.taken(), (std::vector<std::string>{"flush temporary on main", "rename temporary to file on main",
                                                        "flush folder on main"}));
}

TEST_F(FileManagerTest, AFailedAtomicWriteLeavesNoTrace) {
    ASSERT_TRUE(files.createDirectoryAtPath(pathIn("taken"), false));
    std::error_code error;
    // A file can't be renamed over a folder, so the write fails late, and the temporary file has
    // to be cleaned up.
    EXPECT_FALSE(AtomicFile::write(pathIn("taken"), std::string("x"), 0644, &error));   // a folder is in the way
    EXPECT_TRUE(error);
    EXPECT_EQ(files.contentsOfDirectoryAtPath(home.path()),
              (std::vector<std::string>{"Documents", "Library", "taken", "tmp"}));
}

}  // namespace
