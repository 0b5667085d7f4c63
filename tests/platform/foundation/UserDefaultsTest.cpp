#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/platform/foundation/PowerLossStates.h"
#include "tests/platform/foundation/SaveSteps.h"
#include "tests/support/TestHome.h"

namespace {

// Deep equality that also tells integers, reals and booleans apart (isEqual compares numbers by value).
::testing::AssertionResult sameDefault(const Value& a, const Value& b) {
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << a.description() << " and " << b.description() << " differ in kind";
    if (a.type() == Value::Type::Floating && std::isnan(a.doubleValue()) && std::isnan(b.doubleValue()))
        return ::testing::AssertionSuccess();
    if (a.isArray()) {
        if (a.count() != b.count()) return ::testing::AssertionFailure() << "array lengths differ";
        for (NSUInteger i = 0; i < a.count(); ++i)
            if (auto r = sameDefault(a[i], b[i]); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.isDictionary()) {
        if (a.allKeys() != b.allKeys()) return ::testing::AssertionFailure() << "keys or their order differ";
        for (const auto& key : a.allKeys())
            if (auto r = sameDefault(a[key], b[key]); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (!a.isEqual(b)) return ::testing::AssertionFailure() << a.description() << " != " << b.description();
    return ::testing::AssertionSuccess();
}

NSData allBytes() {
    NSData bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(uint8_t(i));
    return bytes;
}

std::string preferencesFile() { return NSHomeDirectory() + "/Library/Preferences/defaults.json"; }

void backgroundWorkDone() {
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
}

// A fresh home per test; reload() opens the defaults again from what is on disk.
class UserDefaultsTest : public ::testing::Test {
protected:
    std::shared_ptr<NSUserDefaults> reload() {
        NSUserDefaults::resetStandardUserDefaults();
        return NSUserDefaults::standardUserDefaults();
    }

    TestHome home;
    std::shared_ptr<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
};

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesAReload) {
    const std::pair<const char*, Value> cases[] = {
        {"integer", Value(42)},
        {"negative", Value(std::numeric_limits<long long>::min())},
        {"largest", Value(std::numeric_limits<long long>::max())},
        {"real", Value(0.1)},
        {"whole real", Value(3.0)},   // stays a real, not an integer
        {"tiny", Value(5e-324)},
        {"infinite", Value(std::numeric_limits<double>::infinity())},
        {"not a number", Value(std::nan(""))},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"text", Value("中文 \"quoted\" \\ \n emoji 😀")},
        {"empty text", Value("")},
        {"data", Value::data(allBytes())},
        {"empty data", Value::data({})},
        {"date", Value(NSDate{1481500800.123456})},
        {"null", Value::null()},
        {"array", Value::array({Value(1), Value("two"), Value(true), Value::array({Value(3.5)})})},
        {"dictionary", Value::dictionary({{"z", Value(1)}, {"a", Value(false)}, {"m", Value::dictionary({{"d", Value(NSDate{0})}})}})},
    };
    for (const auto& [key, value] : cases) defaults->setObject(value, key);

    auto reloaded = reload();
    ASSERT_NE(reloaded, defaults);
    for (const auto& [key, value] : cases) EXPECT_TRUE(sameDefault(reloaded->objectForKey(key), value)) << key;
}

TEST_F(UserDefaultsTest, TypedReadsConvertAsThePhoneDoes) {
    defaults->setInteger(12, "count");
    defaults->setBool(true, "flag");
    defaults->setDouble(30.5, "price");
    defaults->setObject(Value("8.5"), "text number");
    defaults->setObject(Value::dictionary({{"k", Value(1)}}), "record");
    defaults->setObject(Value::data(NSData{1, 2}), "bytes");

    EXPECT_EQ(defaults->integerForKey("count"), 12);
    EXPECT_EQ(defaults->stringForKey("count"), "12");
    EXPECT_EQ(defaults->integerForKey("text number"), 8);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("text number"), 8.5);
    EXPECT_TRUE(defaults->boolForKey("flag"));
    EXPECT_EQ(defaults->integerForKey("flag"), 1);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("price"), 30.5);
    EXPECT_EQ(defaults->stringForKey("price"), "30.5");
    EXPECT_EQ(defaults->dataForKey("bytes"), (NSData{1, 2}));

    // Reads of the wrong kind or of missing keys.
    EXPECT_FALSE(defaults->stringForKey("record").has_value());
    EXPECT_FALSE(defaults->stringForKey("missing").has_value());
    EXPECT_TRUE(defaults->dictionaryForKey("count").isNil());
    EXPECT_TRUE(defaults->arrayForKey("record").isNil());
    EXPECT_FALSE(defaults->dataForKey("count").has_value());
    EXPECT_EQ(defaults->integerForKey("missing"), 0);
    EXPECT_FALSE(defaults->boolForKey("missing"));
    EXPECT_EQ(defaults->dictionaryForKey("record")["k"].integerValue(), 1);

    defaults->removeObjectForKey("count");
    defaults->setObject(Value(), "flag");   // nil removes too
    EXPECT_TRUE(defaults->objectForKey("count").isNil());
    EXPECT_TRUE(defaults->objectForKey("flag").isNil());
    EXPECT_TRUE(reload()->objectForKey("count").isNil());
}

TEST_F(UserDefaultsTest, StoredContainersAreImmutableCopies) {
    Value inner = Value::mutableArray({Value(1)});
    Value record = Value::mutableDictionary({{"list", inner}});
    defaults->setObject(record, "record");
    record.setObject(Value("later"), "added");
    inner.addObject(Value(2));

    Value stored = defaults->objectForKey("record");
    EXPECT_EQ(stored.count(), 1u);
    EXPECT_EQ(stored["list"].count(), 1u);
    EXPECT_FALSE(stored.isMutable());
    EXPECT_FALSE(stored["list"].isMutable());
    EXPECT_FALSE(stored.setObject(Value(3), "x"));
}

TEST_F(UserDefaultsTest, TheRegistrationDomainIsReadAfterTheAppsAndNeverSaved) {
    defaults->registerDefaults(Value::dictionary({{"push_enabled", Value(true)}, {"page_size", Value(20)}}));
    EXPECT_TRUE(defaults->boolForKey("push_enabled"));

    defaults->setBool(false, "push_enabled");
    EXPECT_FALSE(defaults->boolForKey("push_enabled"));
    defaults->removeObjectForKey("push_enabled");
    EXPECT_TRUE(defaults->boolForKey("push_enabled"));   // the registered value shows again

    defaults->registerDefaults(Value::dictionary({{"page_size", Value(30)}}));   // merges, later wins
    EXPECT_EQ(defaults->integerForKey("page_size"), 30);
    EXPECT_TRUE(defaults->boolForKey("push_enabled"));

    auto reloaded = reload();
    EXPECT_TRUE(reloaded->objectForKey("push_enabled").isNil());
    EXPECT_TRUE(reloaded->objectForKey("page_size").isNil());
}

TEST_F(UserDefaultsTest, PersistentDomainsAreSetReadAndRemovedWhole) {
    EXPECT_TRUE(defaults->persistentDomainForName("user").isNil());
    defaults->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("t0k")}}), "user");
    defaults->setPersistentDomain(Value::dictionary({{"mall_id", Value("M01")}}), "nearest_store");

    // Setting a domain replaces it; keys of the old one do not survive.
    defaults->setPersistentDomain(Value::dictionary({{"user_id", Value(43)}, {"phone", Value("13800000000")}}), "user");
    Value user = reload()->persistentDomainForName("user");
    EXPECT_TRUE(sameDefault(user, Value::dictionary({{"user_id", Value(43)}, {"phone", Value("13800000000")}})));
    EXPECT_TRUE(defaults->objectForKey("user_id").isNil());   // domains are not searched by key

    defaults = NSUserDefaults::standardUserDefaults();
    defaults->removePersistentDomainForName("user");
    defaults->setPersistentDomain(Value("not a dictionary"), "nearest_store");   // ignored
    auto reloaded = reload();
    EXPECT_TRUE(reloaded->persistentDomainForName("user").isNil());
    EXPECT_EQ(reloaded->persistentDomainForName("nearest_store")["mall_id"].stringValue(), "M01");
}

TEST_F(UserDefaultsTest, TheAppsOwnDomainIsNamedAfterTheBundle) {
    std::string appDomain = NSBundle::mainBundle()->bundleIdentifier();
    ASSERT_FALSE(appDomain.empty());
    EXPECT_EQ(defaults->applicationDomainName(), appDomain);
    defaults->setInteger(7, "should_clear_user_info");
    EXPECT_EQ(defaults->persistentDomainForName(appDomain)["should_clear_user_info"].integerValue(), 7);

    defaults->setPersistentDomain(Value::dictionary({{"device_uuid", Value("abc")}}), appDomain);
    EXPECT_EQ(defaults->stringForKey("device_uuid"), "abc");
    EXPECT_TRUE(defaults->objectForKey("should_clear_user_info").isNil());
}

TEST_F(UserDefaultsTest, EveryChangePostsTheNotificationAfterItIsInPlace) {
    std::vector<std::string> seen;
    uint64_t token = NSNotificationCenter::defaultCenter().addObserverForName(
        NSUserDefaultsDidChangeNotification, nullptr, [&](const NSNotification& n) {
            EXPECT_EQ(n.object, defaults.get());
            Value store = defaults->persistentDomainForName("nearest_store");
            seen.push_back(defaults->objectForKey("k").description() + "/" + (store ? store["mall_id"].stringValue() : "-"));
        });

    defaults->setObject(Value("a"), "k");
    defaults->setInteger(2, "k");
    defaults->setBool(true, "k");
    defaults->setDouble(0.5, "k");
    defaults->removeObjectForKey("k");
    defaults->setPersistentDomain(Value::dictionary({{"mall_id", Value("M7")}}), "nearest_store");
    defaults->removePersistentDomainForName("nearest_store");
    defaults->registerDefaults(Value::dictionary({{"k", Value("registered")}}));
    NSNotificationCenter::defaultCenter().removeObserverToken(token);

    EXPECT_EQ(seen, (std::vector<std::string>{"a/-", "2/-", "1/-", "0.5/-", "(null)/-", "(null)/M7", "(null)/-",
                                              "registered/-"}));
}

TEST_F(UserDefaultsTest, TheStoreIsPrivateToTheUser) {
    defaults->setObject(Value("t0k"), "access_token");
    ASSERT_TRUE(defaults->flushToDisk());
    struct stat st{};
    ASSERT_EQ(stat(preferencesFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A crash between writing the temporary file and renaming it over the store leaves the old store
// whole and a stray temporary file, which the next start ignores and clears.
TEST_F(UserDefaultsTest, AnAtomicDefaultsWriteSurvivesACrashBetweenWriteAndRename) {
    defaults->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}}), "user");
    defaults->setObject(Value("kept"), "k");
    ASSERT_TRUE(defaults->flushToDisk());

    std::string leftover = NSHomeDirectory() + "/Library/Preferences/.defaults.json.tmp-Zx81Qa";
    auto saved = AtomicFile::read(preferencesFile());
    ASSERT_TRUE(saved.has_value());
    std::string complete(saved->begin(), saved->end());
    std::ofstream(leftover) << complete.substr(0, complete.size() / 2);   // the interrupted write

    auto reloaded = reload();
    EXPECT_EQ(reloaded->stringForKey("k"), "kept");
    EXPECT_EQ(reloaded->persistentDomainForName("user")["user_id"].integerValue(), 42);
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(leftover));

    reloaded->setObject(Value("next"), "k");
    EXPECT_EQ(NSFileManager::defaultManager().contentsOfDirectoryAtPath(NSHomeDirectory() + "/Library/Preferences"),
              std::vector<std::string>{"defaults.json"});
    EXPECT_EQ(reload()->stringForKey("k"), "next");
}

TEST_F(UserDefaultsTest, ADamagedStoreGivesEmptyDefaultsAndIsReplacedAtTheNextWrite) {
    defaults->setObject(Value("v"), "k");
    ASSERT_TRUE(defaults->flushToDisk());
    auto saved = AtomicFile::read(preferencesFile());
    std::string complete(saved->begin(), saved->end());
    const std::string damaged[] = {
        "",
        complete.substr(0, complete.size() / 2),   // truncated
        "not json at all",
        R"({"format":"plumora-plist","version":2,"root":{"dictionary":{}}})",   // a later version
        R"({"format":"plumora-plist","version":1,"root":{"string":"not domains"}})",
        R"({"format":"plumora-plist","version":1,"root":{"dictionary":{"d":{"dictionary":{"k":{"data":"%%%"}}}}}})",
        R"({"format":"plumora-plist","version":1,"root":{"dictionary":{"d":{"dictionary":{"k":{"integer":"1"}}}}}})",
        R"([1,2,3])",
    };
    for (const std::string& content : damaged) {
        std::ofstream(preferencesFile(), std::ios::trunc) << content;
        auto reloaded = reload();
        EXPECT_TRUE(reloaded->objectForKey("k").isNil()) << content;
        EXPECT_TRUE(reloaded->persistentDomainForName("d").isNil()) << content;
        reloaded->setObject(Value("again"), "k");
        EXPECT_EQ(reload()->stringForKey("k"), "again") << content;
    }
}

TEST_F(UserDefaultsTest, TheStandardStoreFollowsTheAppHome) {
    defaults->setObject(Value("first home"), "k");
    EXPECT_EQ(defaults->filePath(), home.path() + "/Library/Preferences/defaults.json");
    {
        TestHome other;
        auto there = NSUserDefaults::standardUserDefaults();
        EXPECT_NE(there, defaults);
        EXPECT_TRUE(there->objectForKey("k").isNil());
        there->setObject(Value("second home"), "k");
    }
    NSSetHomeDirectory(home.path());
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("k"), "first home");
}

TEST_F(UserDefaultsTest, WritesFromSeveralThreadsAreAllKept) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < 8; ++i) defaults->setInteger(i, "thread" + std::to_string(t) + "-" + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    auto reloaded = reload();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(reloaded->integerForKey("thread" + std::to_string(t) + "-" + std::to_string(i)), i);
}

// Changes are kept in memory and saved together a moment later, off the thread that made them.
TEST_F(UserDefaultsTest, ChangesAreSavedTogetherOnTheSaveTimerOffTheCallersThread) {
    auto clock = ManualClock::installNew();
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    defaults->setObject(Value("a"), "first");
    defaults->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}}), "user");
    defaults->setInteger(3, "count");
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(preferencesFile())) << "written on the caller's thread";

    clock->advance(NSUserDefaults::saveDelay);
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    NSUserDefaults onDisk(preferencesFile(), defaults->applicationDomainName());
    EXPECT_EQ(onDisk.stringForKey("first"), "a");
    EXPECT_EQ(onDisk.integerForKey("count"), 3);
    EXPECT_EQ(onDisk.persistentDomainForName("user")["user_id"].integerValue(), 42);

    // A change after the save starts a save of its own.
    defaults->removeObjectForKey("first");
    clock->advance(NSUserDefaults::saveDelay);
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    EXPECT_TRUE(NSUserDefaults(preferencesFile(), "d").persistentDomainForName(defaults->applicationDomainName())["first"].isNil());
}

// synchronize() is the point after which a change holds: the values are in the file when it returns,
// before any save timer, so a process killed right after it (no exit, no clean-up) has lost nothing.
// A sign-in, then a sign-out, each in a process of its own killed at once.
TEST_F(UserDefaultsTest, WhatWasSynchronisedOutlivesAProcessKilledRightAfter) {
    setenv("PLUMORA_KILLED_HOME", home.path().c_str(), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool signIn;
    };
    for (const Case& c : {Case{"sign-in", true}, Case{"sign-out", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                NSSetHomeDirectory(getenv("PLUMORA_KILLED_HOME"));
                const auto store = NSUserDefaults::standardUserDefaults();
                if (c.signIn) {
                    store->setPersistentDomain(
                        Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("T0K3N")}}), "user");
                    store->setObject(Value("13800138000"), "last_phone");
                } else {
                    store->removePersistentDomainForName("user");
                }
                store->synchronize();
                raise(SIGKILL);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        const auto reloaded = reload();
        if (c.signIn) {
            EXPECT_EQ(reloaded->persistentDomainForName("user")["access_token"].stringValue(), "T0K3N");
            EXPECT_EQ(reloaded->stringForKey("last_phone"), "13800138000");
        } else {
            EXPECT_TRUE(reloaded->persistentDomainForName("user").isNil()) << "the next launch is signed in again";
            EXPECT_EQ(reloaded->stringForKey("last_phone"), "13800138000") << "what was not removed stays";
        }
    }
    unsetenv("PLUMORA_KILLED_HOME");
}

std::string contents(const std::string& path) {
    const auto bytes = AtomicFile::read(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A power loss leaves the store's files in one of the states below. The next launch goes on from
// the newest whole file and puts it in place at once, before any change: a second power loss does
// not bring the older values back.
TEST_F(UserDefaultsTest, WhatAPowerLossLeavesLoadsTheLastFlushedValues) {
    const auto flushedWith = [this](const char* value) {
        defaults->setObject(Value(value), "k");
        EXPECT_TRUE(defaults->flushToDisk());
        return contents(preferencesFile());
    };
    const std::string old = flushedWith("old");
    const std::string newer = flushedWith("newer");
    for (const PowerLossState& state : powerLossStates(old, newer)) {
        SCOPED_TRACE(state.name);
        NSUserDefaults::resetStandardUserDefaults();
        leave(preferencesFile(), state);
        const auto launched = NSUserDefaults::standardUserDefaults();
        EXPECT_EQ(launched->stringForKey("k"), state.newerLoads ? "newer" : "old");
        backgroundWorkDone();
        EXPECT_EQ(contents(preferencesFile()), state.newerLoads ? newer : old);
    }
}

// A save that fails, in its write or in its flush, is made again on each round until it goes
// through, and says so in the log when it starts failing: once, not on every round.
TEST_F(UserDefaultsTest, ASaveThatFailedIsMadeAgainOnTheNextRound) {
    auto clock = ManualClock::installNew();
    const auto saveRound = [&clock] {
        clock->advance(NSUserDefaults::saveDelay);
        backgroundWorkDone();
    };
    const auto timesNamed = [](const std::string& log) {
        size_t times = 0;
        for (size_t at = log.find(preferencesFile()); at != std::string::npos; at = log.find(preferencesFile(), at + 1))
            ++times;
        return times;
    };
    struct Case {
        const char* blocked;
        std::string path;
        bool flushFails;
    };
    const Case cases[] = {
        {"the side file's place", AtomicFile::sidePath(preferencesFile()), false},
        {"the file's place", preferencesFile(), true},
    };
    for (const Case& c : cases) {
        // Failing again after a save went through is news again.
        for (const char* time : {"first time", "again"}) {
            SCOPED_TRACE(std::string(c.blocked) + ", " + time);
            const std::string value = std::string(c.blocked) + " " + time;
            std::filesystem::remove(c.path);
            std::filesystem::create_directories(c.path + "/in the way");
            defaults->setObject(Value(value), "k");
            ::testing::internal::CaptureStderr();
            saveRound();
            saveRound();
            const std::string logged = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(timesNamed(logged), 1u) << logged;
            EXPECT_NE(logged.find(c.flushFails ? "(rename)" : "(write)"), std::string::npos) << logged;

            std::filesystem::remove_all(c.path);
            saveRound();
            EXPECT_NE(contents(preferencesFile()).find(value), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(AtomicFile::sidePath(preferencesFile())));
        }
    }
}

// Whichever way a save goes, the side file is flushed before it is renamed into place, still open as
// it is, and the folder is flushed after: a power loss leaves in place only what was on disk before
// it got the name. Only synchronize() and flushToDisk() make steps on the caller's thread; values
// found aside at launch are put in place then, on the save queue.
TEST_F(UserDefaultsTest, EverySaveFlushesTheSideFileBeforeItsRenameAndTheFolderAfter) {
    auto clock = ManualClock::installNew();
    struct Case {
        const char* name;
        std::function<void()> save;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"the save timer",
         [&] {
             defaults->setObject(Value("timed"), "k");
             clock->advance(NSUserDefaults::saveDelay);
         },
         {"rename temporary to side", "flush side", "rename side to file while open", "flush folder"}},
        {"synchronize",
         [&] {
             defaults->setObject(Value("synchronised"), "k");
             defaults->synchronize();
         },
         {"rename temporary to side on main", "flush side", "rename side to file while open", "flush folder"}},
        {"flushToDisk",
         [&] {
             defaults->setObject(Value("flushed"), "k");
             defaults->flushToDisk();
         },
         {"rename temporary to side on main", "flush side on main", "rename side to file while open on main",
          "flush folder on main"}},
        {"a launch that finds values aside",
         [&] {
             NSUserDefaults::resetStandardUserDefaults();
             std::filesystem::copy_file(preferencesFile(), AtomicFile::sidePath(preferencesFile()));
             defaults = NSUserDefaults::standardUserDefaults();
         },
         {"flush side", "rename side to file while open", "flush folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSteps steps(preferencesFile());
        c.save();
        backgroundWorkDone();
        EXPECT_EQ(steps.taken(), c.steps);
        EXPECT_FALSE(std::filesystem::exists(AtomicFile::sidePath(preferencesFile())));
    }
}

// What a process set is read back by the next one, however the first one ended: by exit() before
// any save was due, or killed while it was saving (the old file or the new one, never a broken one).
TEST_F(UserDefaultsTest, TheNextProcessReadsWhatTheLastOneSet) {
    // A process of its own (not a fork: the test program's end must run as in any process), in this
    // test's home (the process runs this test from its start, with a home of its own, hence the
    // variable it does not overwrite).
    setenv("PLUMORA_EXITING_HOME", home.path().c_str(), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NSSetHomeDirectory(getenv("PLUMORA_EXITING_HOME"));
            NSUserDefaults::standardUserDefaults()->setObject(Value("set before exit"), "k");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("PLUMORA_EXITING_HOME");
    EXPECT_EQ(reload()->stringForKey("k"), "set before exit");

    const std::string large(200000, 'x');
    for (int kill = 0; kill < 5; ++kill) {
        // A fork copies every lock but no thread: nothing may be saving as it is made, such as the
        // settling of what the last reading found aside.
        backgroundWorkDone();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t saving = fork();
        ASSERT_GE(saving, 0);
        if (saving == 0) {
            close(ready[0]);
            NSUserDefaults store(preferencesFile(), "d");
            for (int round = 0;; ++round) {
                store.setObject(Value::dictionary({{"round", Value(round)}, {"payload", Value(std::to_string(round) + large)}}),
                                "state");
                store.flushToDisk();
                if (round == 0 && write(ready[1], "r", 1) != 1) std::_Exit(1);
            }
        }
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        close(ready[0]);
        ::kill(saving, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(saving, &status, 0), saving);
        const Value state = NSUserDefaults(preferencesFile(), "d").objectForKey("state");
        ASSERT_TRUE(state.isDictionary()) << "kill " << kill;
        EXPECT_EQ(state["payload"].stringValue(), std::to_string(state["round"].integerValue()) + large) << "kill " << kill;
    }
}

}  // namespace
