/*
 * Checks a two-level cache that keeps bytes in memory and in files named by the MD5 of their key.
 * Memory changes take effect at once, while file writes, removals and clean-up run on the cache's
 * queue, so tests drain that queue before they look at the folder. A disk lookup asks memory first
 * and copies what it reads from a file into it, which is why some tests delete files or clear
 * memory to see which level answered. File age is driven by the fixture's manual clock.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZImageCache.h"
#include "tests/KZLibraries/CacheFixture.h"

namespace {

NSData cacheBytes(const std::string& text) { return NSData(text.begin(), text.end()); }

// Sorted because a directory is listed in no particular order, and the results are compared with
// ordered lists.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class KZFileCacheTest : public CacheFixture {
protected:
    // Lets queued file work finish before the base fixture is torn down, so that none of it runs
    // after the test's surroundings are gone.
    void TearDown() override {
        drain(*cache);
        CacheFixture::TearDown();
    }

    std::string folder() const { return cachesFolder(home.path()) + "/FileTables"; }
    std::string fileFor(const std::string& key) const { return folder() + "/" + cache->cachedFileNameForKey(key); }

    // Stores and waits until the file is there. Memory stays without a copy, so the next disk
    // lookup really reads the file.
    void storeOnDisk(const std::string& key, const std::string& text) {
        cache->storeFile(cacheBytes(text), key);
        drain(*cache);
        ASSERT_TRUE(exists(fileFor(key)));
    }

    std::shared_ptr<KZFileCache> cache = std::make_shared<KZFileCache>();
};

TEST_F(KZFileCacheTest, StoresEachKeyAsTheMD5NamedFileOfItsFolder) {
    cache->storeFile(cacheBytes("province list"), "abc");
    drain(*cache);
    const std::string file = folder() + "/900150983cd24fb0d6963f7d28e17f72";
    ASSERT_TRUE(exists(file));
    // "province list" is 13 characters long.
    EXPECT_EQ(std::filesystem::file_size(file), 13u);   // the cacheBytes alone, no header
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"900150983cd24fb0d6963f7d28e17f72"});
}

TEST_F(KZFileCacheTest, KeysThatLookLikePathsStayInsideTheFolder) {
    const std::vector<std::string> keys = {"../../Documents/plumora.sqlite", "/etc/passwd", "a/b/c", "..", ""};
    for (const auto& key : keys) cache->storeFile(cacheBytes("x"), key);
    drain(*cache);

    std::vector<std::string> expected;
    for (const auto& key : keys) expected.push_back(cache->cachedFileNameForKey(key));
    std::sort(expected.begin(), expected.end());
    // Five keys give five plain names in the folder, the empty key among them: hashing leaves no
    // slash or dot that could lead elsewhere.
    EXPECT_EQ(namesIn(folder()), expected);
    EXPECT_FALSE(exists(home.path() + "/Documents/plumora.sqlite"));
    EXPECT_EQ(namesIn(cachesFolder(home.path())), std::vector<std::string>{"FileTables"});
}

TEST_F(KZFileCacheTest, KeysEqualUpToTheirFirstNulByteShareAFile) {
    // The explicit length 7 keeps the bytes after the nul; built from the literal alone, both
    // strings would be just "key" and the test would prove nothing.
    EXPECT_EQ(cache->cachedFileNameForKey(std::string("key\0one", 7)), cache->cachedFileNameForKey(std::string("key\0two", 7)));
    EXPECT_EQ(cache->cachedFileNameForKey(std::string("key\0one", 7)), cache->cachedFileNameForKey("key"));
}

TEST_F(KZFileCacheTest, ADiskReadKeepsTheBytesInMemoryForLaterReads) {
    storeOnDisk("tabbar", "config");
    EXPECT_EQ(cache->fileFromMemoryCacheForKey("tabbar"), std::nullopt);   // storing left memory alone

    EXPECT_EQ(cache->fileFromDiskCacheForKey("tabbar"), cacheBytes("config"));
    EXPECT_EQ(cache->fileFromMemoryCacheForKey("tabbar"), cacheBytes("config"));
    std::filesystem::remove(fileFor("tabbar"));
    EXPECT_EQ(cache->fileFromDiskCacheForKey("tabbar"), cacheBytes("config"));   // served without the disk

    EXPECT_EQ(cache->fileFromDiskCacheForKey("never stored"), std::nullopt);
    // A miss leaves no entry behind in memory.
    EXPECT_EQ(cache->fileFromMemoryCacheForKey("never stored"), std::nullopt);
}

TEST_F(KZFileCacheTest, AMemoryOnlyStoreWritesNoFile) {
    cache->storeFile(cacheBytes("transient"), "list", false);
    // The disk lookup finds the memory copy first, so it succeeds although no file exists.
    EXPECT_EQ(cache->fileFromDiskCacheForKey("list"), cacheBytes("transient"));
    cache->clearMemory();
    EXPECT_EQ(cache->fileFromDiskCacheForKey("list"), std::nullopt);
    // Drained before the check, since a write still waiting in the queue would make the file seem
    // absent.
    drain(*cache);
    EXPECT_FALSE(exists(fileFor("list")));
}

TEST_F(KZFileCacheTest, RemovingTakesMemoryAtOnceAndTheFileOnTheQueue) {
    storeOnDisk("a", "one");
    storeOnDisk("b", "two");
    ASSERT_TRUE(cache->fileFromDiskCacheForKey("a"));
    ASSERT_TRUE(cache->fileFromDiskCacheForKey("b"));

    cache->removeForKey("a", false);   // memory only
    EXPECT_EQ(cache->fileFromMemoryCacheForKey("a"), std::nullopt);
    // Gives a wrongly queued removal the chance to run before the file is checked.
    drain(*cache);
    EXPECT_TRUE(exists(fileFor("a")));

    cache->removeForKey("b");
    EXPECT_EQ(cache->fileFromMemoryCacheForKey("b"), std::nullopt);
    drain(*cache);
    EXPECT_FALSE(exists(fileFor("b")));
    EXPECT_EQ(cache->fileFromDiskCacheForKey("b"), std::nullopt);
}

TEST_F(KZFileCacheTest, ClearDiskLeavesTheFolderEmptyAndAGoneFolderComesBackOnNextUse) {
    storeOnDisk("a", "one");
    storeOnDisk("b", "two");
    cache->clearDisk();
    drain(*cache);
    ASSERT_TRUE(exists(folder()));
    EXPECT_TRUE(namesIn(folder()).empty());
    EXPECT_EQ(cache->fileFromDiskCacheForKey("a"), std::nullopt);

    // Removes the folder behind the cache's back; the next store has to create it again before
    // writing.
    std::filesystem::remove_all(folder());
    storeOnDisk("c", "three");
    EXPECT_EQ(cache->fileFromDiskCacheForKey("c"), cacheBytes("three"));
}

TEST_F(KZFileCacheTest, CleanDiskKeepsAFileExactlyAsOldAsTheLimitAndRemovesOneASecondOlder) {
    storeOnDisk("old", "stale");
    ASSERT_TRUE(cache->fileFromDiskCacheForKey("old"));   // a memory copy that clean-up leaves alone
    // 604800 seconds are 7 days of 86400, the default lifetime. At exactly this age the file
    // stays; the extra second below makes it 604801 and it goes, while the new file is one second
    // old.
    clock->advance(604800);
    storeOnDisk("new", "fresh");

    cache->cleanDisk();
    drain(*cache);
    EXPECT_TRUE(exists(fileFor("old")));

    clock->advance(1);
    cache->cleanDisk();
    drain(*cache);
    EXPECT_FALSE(exists(fileFor("old")));
    EXPECT_TRUE(exists(fileFor("new")));
    // The file is gone, so this answer comes from the memory copy made at the start.
    EXPECT_EQ(cache->fileFromDiskCacheForKey("old"), cacheBytes("stale"));
}

TEST_F(KZFileCacheTest, BackgroundCleanDiskRemovesExpiredFiles) {
    storeOnDisk("old", "stale");
    clock->advance(604801);
    storeOnDisk("new", "fresh");

    cache->backgroundCleanDisk();
    // Waits for the result itself by running the loop until the file disappears; the drain after
    // it lets the rest of the clean-up finish before the fresh file is checked.
    ASSERT_TRUE(loop.runUntil([&] { return !exists(fileFor("old")); }));
    drain(*cache);
    EXPECT_TRUE(exists(fileFor("new")));
}

TEST_F(KZFileCacheTest, MemoryCopiesCostTheirLengthAgainstTheLimit) {
    cache->setMaxMemoryCost(10);
    cache->storeFile(cacheBytes("123456"), "first", false);
    // Either entry fits alone, but 6 + 6 = 12 exceeds 10, so the older one gives way.
    cache->storeFile(cacheBytes("abcdef"), "second", false);
    EXPECT_EQ(cache->fileFromMemoryCacheForKey("first"), std::nullopt);
    EXPECT_EQ(cache->fileFromMemoryCacheForKey("second"), cacheBytes("abcdef"));
}

TEST_F(KZFileCacheTest, EachSharedCacheHasItsOwnFolderAndQueue) {
    const auto& files = KZFileCache::sharedFileCache();
    const auto& images = KZImageCache::sharedImageCache()->fileCache();
    EXPECT_EQ(files, KZFileCache::sharedFileCache());
    EXPECT_EQ(KZImageCache::sharedImageCache(), KZImageCache::sharedImageCache());
    EXPECT_EQ(files->diskCachePath(), folder());
    EXPECT_EQ(images->diskCachePath(), cachesFolder(home.path()) + "/ImageTables");
    // Compares the queue objects, because both carry the same label and could not be told apart by
    // it.
    EXPECT_NE(files->ioQueue(), images->ioQueue());
    EXPECT_EQ(files->ioQueue()->label(), "com.cn.molvanecn.FileCacheQueue");
    EXPECT_EQ(images->ioQueue()->label(), "com.cn.molvanecn.FileCacheQueue");
    EXPECT_EQ(files->memoryCache()->name(), "com.cn.molvanecn");
    EXPECT_EQ(files->maxCacheLifecycle(), 604800u);
    // 10 × 1024 × 1024 bytes.
    EXPECT_EQ(files->maxMemoryCost(), 10485760u);
}

}  // namespace
