#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSCache.h"
#include "platform/foundation/Value.h"

// Byte buffers kept under text keys, in memory and as one file per key in a folder of the app's
// caches folder. A key becomes a file name only through its MD5, so no key can reach outside the
// folder. Disk writes, deletions, clearing and the expiry clean-up run in the order issued on the
// cache's own serial queue, each holding the cache until it has run; reads run on the caller's
// thread, from any thread. Made with std::make_shared.
class KZFileCache : public std::enable_shared_from_this<KZFileCache> {
public:
    using MemoryCache = NSCache<std::string, NSData>;

    static constexpr std::string_view memoryCacheName = "com.cn.molvanecn";
    static constexpr std::string_view ioQueueLabel = "com.cn.molvanecn.FileCacheQueue";
    static constexpr std::string_view defaultDirectoryName = "FileTables";
    static constexpr uint64_t defaultMaxCacheLifecycle = 604800;   // 7 days
    static constexpr NSUInteger defaultMaxMemoryCost = 10485760;   // 10 MiB

    // The one cache of server lists, folder "FileTables"; made on first use, never destroyed.
    static const std::shared_ptr<KZFileCache>& sharedFileCache();

    KZFileCache();
    explicit KZFileCache(std::string cacheDirectoryName);
    KZFileCache(const KZFileCache&) = delete;
    KZFileCache& operator=(const KZFileCache&) = delete;

    // The folder's full path; the folder (with any missing parents) is made again when it is gone.
    std::string diskCachePath() const;
    // The key's MD5 as 32 lower-case hex digits: its file name and its memory key.
    std::string cachedFileNameForKey(std::string_view key) const;

    std::optional<NSData> fileFromMemoryCacheForKey(std::string_view key) const;
    // Memory first; else the file, read here and kept in memory. Nothing for a file that a queued
    // write has not made yet.
    std::optional<NSData> fileFromDiskCacheForKey(std::string_view key) const;

    void storeFile(NSData file, std::string_view key);
    // toDisk: the file is written on the queue and memory is left alone; otherwise memory only.
    void storeFile(NSData file, std::string_view key, bool toDisk);
    // From memory at once, then the file on the queue.
    void removeForKey(std::string_view key);
    // fromDisk: the file on the queue; otherwise memory only.
    void removeForKey(std::string_view key, bool fromDisk);

    void clearMemory();
    // On the queue: the folder goes with everything in it and comes back empty.
    void clearDisk();
    // On the queue: removes every file whose modification date lies more than maxCacheLifecycle
    // seconds before now on the app's clock. Memory keeps its copies.
    void cleanDisk();
    // cleanDisk, asked for from a global queue.
    void backgroundCleanDisk();

    const std::shared_ptr<MemoryCache>& memoryCache() const { return memoryCache_; }
    const std::shared_ptr<DispatchQueue>& ioQueue() const { return ioQueue_; }
    std::string diskCacheDirectoryName() const;
    void setDiskCacheDirectoryName(std::string name);
    uint64_t maxCacheLifecycle() const { return maxCacheLifecycle_; }
    void setMaxCacheLifecycle(uint64_t seconds) { maxCacheLifecycle_ = seconds; }
    NSUInteger maxMemoryCost() const { return memoryCache_->totalCostLimit(); }
    void setMaxMemoryCost(NSUInteger cost) { memoryCache_->setTotalCostLimit(cost); }

private:
    std::string pathForFileName(const std::string& fileName) const;
    void keepInMemory(const std::string& fileName, NSData file) const;
    void cleanDiskNow() const;

    std::shared_ptr<MemoryCache> memoryCache_ = std::make_shared<MemoryCache>();
    std::shared_ptr<DispatchQueue> ioQueue_ = DispatchQueue::serial(std::string(ioQueueLabel));
    mutable std::mutex directoryNameMutex_;   // the queue reads the name while callers may set it
    std::string diskCacheDirectoryName_{defaultDirectoryName};
    std::atomic<uint64_t> maxCacheLifecycle_ = defaultMaxCacheLifecycle;
};
