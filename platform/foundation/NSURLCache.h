#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/foundation/NSCachedURLResponse.h"
#include "platform/foundation/NSURLRequest.h"

// Answers kept for later loads of the same URL, in memory and in a folder on disk, each within its
// capacity in bytes. Within each the least recently used answers go first, and an answer larger
// than a twentieth of a capacity is not kept there at all, as on the phone. Answers are keyed by
// the request's URL (without its fragment). The disk folder survives the process: a cache made
// again on the same folder finds what an earlier one stored. Callable from any thread.
class NSURLCache {
public:
    // diskPath: the folder for the disk part; nothing means <home>/Library/Caches/URLCache.
    NSURLCache(NSUInteger memoryCapacity, NSUInteger diskCapacity,
               std::optional<std::string> diskPath = std::nullopt);

    // The cache URL loading uses. Until the app installs one, a cache of 512 KiB in memory and
    // 10 MiB on disk in the default folder, made when first asked for.
    static std::shared_ptr<NSURLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<NSURLCache> cache);

    std::optional<NSCachedURLResponse> cachedResponseForRequest(const NSURLRequest& request);
    // Keeps the answer where its storage policy allows, replacing any earlier one for the URL in
    // memory and on disk alike.
    void storeCachedResponse(const NSCachedURLResponse& cachedResponse, const NSURLRequest& request);
    void removeCachedResponseForRequest(const NSURLRequest& request);
    void removeAllCachedResponses();

    NSUInteger memoryCapacity() const;
    void setMemoryCapacity(NSUInteger capacity);   // a smaller capacity evicts at once
    NSUInteger diskCapacity() const;
    void setDiskCapacity(NSUInteger capacity);
    // The largest answer kept anywhere: a twentieth of the larger capacity.
    NSUInteger largestKept() const;
    NSUInteger currentMemoryUsage() const;
    NSUInteger currentDiskUsage() const;
    const std::string& diskPath() const { return diskPath_; }

private:
    struct InMemory {
        NSCachedURLResponse cached;
        NSUInteger cost = 0;
        std::list<std::string>::iterator recency;
    };
    struct OnDisk {
        NSUInteger size = 0;
        std::list<std::string>::iterator recency;
    };

    void loadDiskIndex();
    void keepInMemory(const std::string& key, const NSCachedURLResponse& cached);
    void writeToDisk(const std::string& key, const NSCachedURLResponse& cached);
    std::optional<NSCachedURLResponse> readFromDisk(const std::string& key, NSUInteger sizeHint);
    void forgetInMemory(const std::string& key);
    void forgetOnDisk(const std::string& fileName);
    void trimMemory();
    void trimDisk();
    std::string filePath(const std::string& fileName) const;

    const std::string diskPath_;
    mutable std::mutex mutex_;
    NSUInteger memoryCapacity_ = 0;
    NSUInteger diskCapacity_ = 0;
    NSUInteger memoryUsage_ = 0;
    NSUInteger diskUsage_ = 0;
    // Keys (memory) and file names (disk), most recently used first.
    std::list<std::string> memoryRecency_;
    std::unordered_map<std::string, InMemory> memory_;
    std::list<std::string> diskRecency_;
    std::unordered_map<std::string, OnDisk> disk_;
};
