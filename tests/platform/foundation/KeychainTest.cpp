#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/foundation/KeychainItemStore.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/support/TestHome.h"

namespace {

NSData bytes(std::string_view text) { return NSData(text.begin(), text.end()); }

unsigned modeOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class KeychainTest : public ::testing::Test {
protected:
    std::shared_ptr<KeychainItemStore> reload() {
        KeychainItemStore::resetShared();
        return KeychainItemStore::shared();
    }

    TestHome home;
    std::shared_ptr<KeychainItemStore> keychain = KeychainItemStore::shared();
};

TEST_F(KeychainTest, ItemsAreAddedUpdatedReadAndRemoved) {
    EXPECT_FALSE(keychain->item("DeviceIdentifierKeyChain", "").has_value());
    EXPECT_TRUE(keychain->setItem("DeviceIdentifierKeyChain", "", bytes("0123456789abcdef0123456789abcdef")));
    EXPECT_TRUE(keychain->setItem("DeviceIdentifierKeyChain", "other", bytes("second account")));
    EXPECT_TRUE(keychain->setItem("OtherService", "", bytes("other service")));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", ""), bytes("0123456789abcdef0123456789abcdef"));

    EXPECT_TRUE(keychain->setItem("DeviceIdentifierKeyChain", "", bytes("updated")));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", ""), bytes("updated"));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", "other"), bytes("second account"));
    EXPECT_EQ(keychain->item("OtherService", ""), bytes("other service"));

    EXPECT_TRUE(keychain->removeItem("DeviceIdentifierKeyChain", ""));
    EXPECT_FALSE(keychain->item("DeviceIdentifierKeyChain", "").has_value());
    EXPECT_FALSE(keychain->removeItem("DeviceIdentifierKeyChain", ""));
    EXPECT_EQ(keychain->item("DeviceIdentifierKeyChain", "other"), bytes("second account"));
}

TEST_F(KeychainTest, ItemsSurviveAReload) {
    NSData binary;
    for (int i = 0; i < 256; ++i) binary.push_back(uint8_t(255 - i));
    keychain->setItem("svc", "acct", binary);
    keychain->setItem("svc", "gone", bytes("x"));
    keychain->setItem("svc", "empty", {});
    keychain->removeItem("svc", "gone");

    auto reloaded = reload();
    ASSERT_NE(reloaded, keychain);
    EXPECT_EQ(reloaded->item("svc", "acct"), binary);
    EXPECT_EQ(reloaded->item("svc", "empty"), NSData{});
    EXPECT_FALSE(reloaded->item("svc", "gone").has_value());
}

TEST_F(KeychainTest, TheFileIsPrivateEvenWithAPermissiveUmask) {
    mode_t previous = umask(0);
    KeychainItemStore::resetShared();
    auto store = KeychainItemStore::shared();
    bool saved = store->setItem("svc", "acct", bytes("secret"));
    umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(store->filePath()), 0600u);
    EXPECT_EQ(modeOf(NSHomeDirectory() + "/Library/Keychains"), 0700u);
}

TEST_F(KeychainTest, AFileLeftReadableByOthersIsMadePrivateAtTheNextWrite) {
    keychain->setItem("svc", "acct", bytes("secret"));
    ASSERT_EQ(chmod(keychain->filePath().c_str(), 0644), 0);
    keychain->setItem("svc", "acct", bytes("secret2"));
    EXPECT_EQ(modeOf(keychain->filePath()), 0600u);
}

TEST_F(KeychainTest, ADamagedFileGivesAnEmptyKeychain) {
    keychain->setItem("svc", "acct", bytes("secret"));
    std::ofstream(keychain->filePath(), std::ios::trunc) << "{\"format\":\"plumora-plist\",\"vers";
    auto reloaded = reload();
    EXPECT_FALSE(reloaded->item("svc", "acct").has_value());
    EXPECT_TRUE(reloaded->setItem("svc", "acct", bytes("again")));
    EXPECT_EQ(reload()->item("svc", "acct"), bytes("again"));
}

TEST_F(KeychainTest, EachAppHomeHasItsOwnKeychain) {
    keychain->setItem("svc", "acct", bytes("first"));
    {
        TestHome other;
        EXPECT_FALSE(KeychainItemStore::shared()->item("svc", "acct").has_value());
    }
    NSSetHomeDirectory(home.path());
    EXPECT_EQ(KeychainItemStore::shared()->item("svc", "acct"), bytes("first"));
}

}  // namespace
