/*
 * Checks a file-backed store of items named by service and account: what it answers at once, what
 * a new store loads, the modes of its files and the steps by which a save reaches the disk. The
 * fixture sets up a home and takes the shared store for it. A set shows through the store once the
 * call returns, while its flush runs on a queue, so tests that inspect or alter the file wait in
 * flushed() first. Reading back through reload() drops the shared store and makes a new one, which
 * has to take its items from disk.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeychainItemStore.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/platform/foundation/PowerLossStates.h"
#include "tests/platform/foundation/SaveSteps.h"
#include "tests/support/TestHome.h"

namespace {

NSData keychainBytes(std::string_view text) { return NSData(text.begin(), text.end()); }

// A file that cannot be read gives the same empty text as an empty one.
std::string fileText(const std::string& path) {
    const auto saved = AtomicFile::read(path);
    return saved ? std::string(saved->begin(), saved->end()) : std::string();
}

// The mask keeps the permission bits alone: a regular file's 0100600 becomes 0600.
unsigned modeOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class KeychainTest : public ::testing::Test {
protected:
    // The fixture's own pointer keeps the former store alive beside the new one, so a test that
    // goes on writing through keychain has to assign the result to it.
    std::shared_ptr<KeychainItemStore> reload() {
        KeychainItemStore::resetShared();
        return KeychainItemStore::shared();
    }
    // The file flushed and in place: a change's flush runs on the store's own queue.
    static void flushed() {
        // An ASSERT returns from this function alone, so a failed wait fails the test but lets its
        // later lines run.
        ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    }

    // Members are initialised in order, so the home is in place before the store is asked for.
    TestHome home;
    std::shared_ptr<KeychainItemStore> keychain = KeychainItemStore::shared();
};

TEST_F(KeychainTest, ItemsAreAddedUpdatedReadAndRemoved) {
    EXPECT_FALSE(keychain->item("DeviceIdentifierKeyChain", "").has_value());
    EXPECT_TRUE(keychain->setItem("DeviceIdentifierKeyChain", "", keychainBytes("0123456789abcdef0123456789abcdef")));
    EXPECT_TRUE(keychain->setItem("DeviceIdentifierKeyChain", "other", keychainBytes("second account")));
    EXPECT_TRUE(keychain->setItem("OtherService", "", keychainBytes("other service")));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", ""), keychainBytes("0123456789abcdef0123456789abcdef"));

    EXPECT_TRUE(keychain->setItem("DeviceIdentifierKeyChain", "", keychainBytes("updated")));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", ""), keychainBytes("updated"));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", "other"), keychainBytes("second account"));
    EXPECT_EQ(keychain->item("OtherService", ""), keychainBytes("other service"));

    EXPECT_TRUE(keychain->removeItem("DeviceIdentifierKeyChain", ""));
    EXPECT_FALSE(keychain->item("DeviceIdentifierKeyChain", "").has_value());
    EXPECT_FALSE(keychain->removeItem("DeviceIdentifierKeyChain", ""));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", "other"), keychainBytes("second account"));
}

TEST_F(KeychainTest, ItemsSurviveAReload) {
    NSData binary;
    // The bytes run from 255 down to 0, so each byte value is stored once, zero and those outside
    // ASCII included.
    for (int i = 0; i < 256; ++i) binary.push_back(uint8_t(255 - i));
    keychain->setItem("svc", "acct", binary);
    keychain->setItem("svc", "gone", keychainBytes("x"));
    keychain->setItem("svc", "empty", {});
    keychain->removeItem("svc", "gone");

    auto reloaded = reload();
    ASSERT_NE(reloaded, keychain);
    EXPECT_EQ(reloaded->item("svc", "acct"), binary);
    // An item of no bytes is still an item: it comes back present and empty, unlike "gone" below.
    EXPECT_EQ(reloaded->item("svc", "empty"), NSData{});
    EXPECT_FALSE(reloaded->item("svc", "gone").has_value());
}

TEST_F(KeychainTest, TheFileIsPrivateEvenWithAPermissiveUmask) {
    mode_t previous = umask(0);
    KeychainItemStore::resetShared();
    auto store = KeychainItemStore::shared();
    bool saved = store->setItem("svc", "acct", keychainBytes("secret"));
    // The mask is put back before the first ASSERT, which would leave the test early and let later
    // tests of this process run with a mask of 0.
    umask(previous);
    ASSERT_TRUE(saved);
    flushed();
    EXPECT_EQ(modeOf(store->filePath()), 0600u);
    EXPECT_EQ(modeOf(NSHomeDirectory() + "/Library/Keychains"), 0700u);
}

TEST_F(KeychainTest, AFileLeftReadableByOthersIsMadePrivateAtTheNextWrite) {
    keychain->setItem("svc", "acct", keychainBytes("secret"));
    flushed();
    // With the flush done first, no rename still waiting on the queue can replace the file after
    // its mode is loosened.
    ASSERT_EQ(chmod(keychain->filePath().c_str(), 0644), 0);
    keychain->setItem("svc", "acct", keychainBytes("secret2"));
    flushed();
    EXPECT_EQ(modeOf(keychain->filePath()), 0600u);
}

TEST_F(KeychainTest, ADamagedFileGivesAnEmptyKeychain) {
    keychain->setItem("svc", "acct", keychainBytes("secret"));
    flushed();
    std::ofstream(keychain->filePath(), std::ios::trunc) << "{\"format\":\"plumora-plist\",\"vers";
    auto reloaded = reload();
    EXPECT_FALSE(reloaded->item("svc", "acct").has_value());
    EXPECT_TRUE(reloaded->setItem("svc", "acct", keychainBytes("again")));
    EXPECT_EQ(reload()->item("svc", "acct"), keychainBytes("again"));
}

// The device's identifier is kept from the moment its call returns: a process killed right after
// (no exit, no flush) has lost nothing.
TEST_F(KeychainTest, AnItemSetOutlivesAProcessKilledRightAfter) {
    // The death test's process runs this test from its start, with a home of its own, hence the
    // variable it does not overwrite.
    setenv("PLUMORA_KILLED_HOME", home.path().c_str(), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NSSetHomeDirectory(getenv("PLUMORA_KILLED_HOME"));
            KeychainItemStore::shared()->setItem("DeviceIdentifierKeyChain", "", keychainBytes("0123456789abcdef"));
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    unsetenv("PLUMORA_KILLED_HOME");
    // The fixture's store was made before the child wrote, so it takes a new one to show the
    // child's item.
    EXPECT_EQ(reload()->item("DeviceIdentifierKeyChain", ""), keychainBytes("0123456789abcdef"));
}

// A power loss leaves the keychain's files in one of the states below; the keychain goes on from
// the newest whole file and puts it in place.
TEST_F(KeychainTest, WhatAPowerLossLeavesLoadsTheLastFlushedItems) {
    const auto flushedWith = [this](const char* value) {
        keychain->setItem("svc", "acct", keychainBytes(value));
        flushed();
        return fileText(keychain->filePath());
    };
    const std::string old = flushedWith("old");
    const std::string newer = flushedWith("newer");
    for (const PowerLossState& state : powerLossStates(old, newer)) {
        SCOPED_TRACE(state.name);
        // The shared store is dropped before the files are laid out, so the next shared() call
        // loads what the state left.
        KeychainItemStore::resetShared();
        leave(keychain->filePath(), state);
        EXPECT_EQ(KeychainItemStore::shared()->item("svc", "acct"), keychainBytes(state.newerLoads ? "newer" : "old"));
        flushed();
        EXPECT_EQ(fileText(keychain->filePath()), state.newerLoads ? newer : old);
    }
}

// The side file is flushed before it is renamed into place, still open as it is, and the folder is
// flushed after, on the store's queue: whether an item was set or a launch found items aside.
TEST_F(KeychainTest, EverySaveFlushesTheSideFileBeforeItsRenameAndTheFolderAfter) {
    struct Case {
        const char* name;
        std::function<void()> save;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"an item set", [&] { keychain->setItem("svc", "acct", keychainBytes("set")); },
         {"rename temporary to side on main", "flush side", "rename side to file while open", "flush folder"}},
        {"a launch that finds items aside",
         [&] {
             // A whole file copied to the side path is what a save stopped before its last rename
             // leaves, so here the steps begin at the side file's flush.
             std::filesystem::copy_file(keychain->filePath(), AtomicFile::sidePath(keychain->filePath()));
             keychain = reload();
         },
         {"flush side", "rename side to file while open", "flush folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recording begins anew for each case, before its save. The second case works on the file
        // the first one left, which is why both expect "set".
        SaveSteps steps(keychain->filePath());
        c.save();
        flushed();
        EXPECT_EQ(steps.taken(), c.steps);
        EXPECT_EQ(reload()->item("svc", "acct"), keychainBytes("set"));
    }
}

TEST_F(KeychainTest, EachAppHomeHasItsOwnKeychain) {
    keychain->setItem("svc", "acct", keychainBytes("first"));
    {
        TestHome other;
        EXPECT_FALSE(KeychainItemStore::shared()->item("svc", "acct").has_value());
    }
    // shared() follows the home directory, so the first home has to be named again before its item
    // is asked for.
    NSSetHomeDirectory(home.path());
    EXPECT_EQ(KeychainItemStore::shared()->item("svc", "acct"), keychainBytes("first"));
}

}  // namespace
