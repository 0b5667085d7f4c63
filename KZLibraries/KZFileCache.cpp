/*
 * Keeps files by key in two layers, a memory cache limited by bytes and a directory under the
 * user's caches. Both layers use the same hashed name. Writes, removals and cleaning on disk are
 * queued on ioQueue_, while lookups read the disk on the calling thread and promote what they find
 * to memory. The queued tasks hold the cache through shared_from_this, so it must be owned by a
 * shared_ptr before any of them is asked for.
 */
#include "KZLibraries/KZFileCache.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

// Each cached file is read once and then served from memory, so its pages in the system's file
// cache are marked as read once: they go first when memory is wanted, before anything more useful.
// (Dropping them after the read instead made every launch wait for the disk to read each picture
// again, and the drop itself waited for every core.)
std::optional<NSData> readUncached(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // A directory can also be opened for reading; only regular files go on.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);
    NSData bytes(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    bool failed = false;
    for (;;) {
        // The buffer must have room before each read, since a read of zero bytes returns 0 and
        // would look like the end of the file. A file of 10000 bytes fills the buffer, which grows
        // to 14096; the next read returns 0 and the result is cut back to 10000.
        if (filled == bytes.size()) bytes.resize(bytes.size() + 4096);   // it grew since fstat
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    // A read error discards what was read so far, so a partial file never reaches the memory
    // cache. An empty file is a valid, empty result.
    if (failed) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

}  // namespace

const std::shared_ptr<KZFileCache>& KZFileCache::sharedFileCache() {
    static DispatchOnceToken once;
    static std::shared_ptr<KZFileCache>* shared = nullptr;   // lives as long as the process
    dispatchOnce(once, [] { shared = new std::shared_ptr<KZFileCache>(std::make_shared<KZFileCache>()); });
    return *shared;
}

KZFileCache::KZFileCache() {
    memoryCache_->setName(std::string(memoryCacheName));
    memoryCache_->setTotalCostLimit(defaultMaxMemoryCost);
}

KZFileCache::KZFileCache(std::string cacheDirectoryName) : KZFileCache() {
    diskCacheDirectoryName_ = std::move(cacheDirectoryName);
}

std::string KZFileCache::diskCacheDirectoryName() const {
    std::lock_guard lock(directoryNameMutex_);
    return diskCacheDirectoryName_;
}

void KZFileCache::setDiskCacheDirectoryName(std::string name) {
    std::lock_guard lock(directoryNameMutex_);
    diskCacheDirectoryName_ = std::move(name);
}

// Creates the directory when it is missing, so callers can use the path at once, even after the
// directory has been removed.
std::string KZFileCache::diskCachePath() const {
    const auto caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    const std::string path = NSStringByAppendingPathComponent(caches.front(), diskCacheDirectoryName());
    NSFileManager& files = NSFileManager::defaultManager();
    if (!files.fileExistsAtPath(path)) files.createDirectoryAtPath(path, true);
    return path;
}

// A key may hold slashes or be very long, as a URL can; the hash gives a fixed-length name that
// fits in one path component.
std::string KZFileCache::cachedFileNameForKey(std::string_view key) const { return KZLibraries::MD5String(key); }

std::string KZFileCache::pathForFileName(const std::string& fileName) const {
    return NSStringByAppendingPathComponent(diskCachePath(), fileName);
}

void KZFileCache::keepInMemory(const std::string& fileName, NSData file) const {
    // Entries cost their length, so the memory limit really bounds what reads promote.
    const NSUInteger cost = file.size();
    // The cost was taken beforehand because the move leaves the size of file unspecified.
    memoryCache_->setObject(std::move(file), fileName, cost);
}

std::optional<NSData> KZFileCache::fileFromMemoryCacheForKey(std::string_view key) const {
    return memoryCache_->objectForKey(cachedFileNameForKey(key));
}

// Memory answers first, and a file found on disk is copied there for the next call. This does not
// wait for ioQueue_, so a file whose store is still queued may not be found yet.
std::optional<NSData> KZFileCache::fileFromDiskCacheForKey(std::string_view key) const {
    const std::string fileName = cachedFileNameForKey(key);
    if (auto inMemory = memoryCache_->objectForKey(fileName)) return inMemory;
    auto onDisk = readUncached(pathForFileName(fileName));
    if (onDisk) keepInMemory(fileName, *onDisk);
    return onDisk;
}

void KZFileCache::storeFile(NSData file, std::string_view key) { storeFile(std::move(file), key, true); }

// Stores in one layer only: memory at once, or disk later on ioQueue_. A file sent to disk enters
// memory when it is first read back.
void KZFileCache::storeFile(NSData file, std::string_view key, bool toDisk) {
    std::string fileName = cachedFileNameForKey(key);
    if (!toDisk) {
        keepInMemory(fileName, std::move(file));
        return;
    }
    ioQueue_->async([self = shared_from_this(), file = std::move(file), fileName = std::move(fileName)] {
        NSFileManager::defaultManager().createFileAtPath(self->pathForFileName(fileName), file);
    });
}

void KZFileCache::removeForKey(std::string_view key) {
    removeForKey(key, false);
    removeForKey(key, true);
}

void KZFileCache::removeForKey(std::string_view key, bool fromDisk) {
    std::string fileName = cachedFileNameForKey(key);
    if (!fromDisk) {
        memoryCache_->removeObjectForKey(fileName);
        return;
    }
    // The name is hashed before queuing because key is only a view and its text may be gone when
    // the task runs.
    ioQueue_->async([self = shared_from_this(), fileName = std::move(fileName)] {
        NSFileManager::defaultManager().removeItemAtPath(self->pathForFileName(fileName));
    });
}

void KZFileCache::clearMemory() { memoryCache_->removeAllObjects(); }

void KZFileCache::clearDisk() {
    ioQueue_->async([self = shared_from_this()] {
        NSFileManager& files = NSFileManager::defaultManager();
        // The path is worked out when the task runs, so a directory name set in the meantime is
        // the one that applies.
        const std::string path = self->diskCachePath();
        files.removeItemAtPath(path);
        files.createDirectoryAtPath(path, true);
    });
}

void KZFileCache::cleanDisk() {
    ioQueue_->async([self = shared_from_this()] { self->cleanDiskNow(); });
}

void KZFileCache::cleanDiskNow() const {
    NSFileManager& files = NSFileManager::defaultManager();
    const std::string path = diskCachePath();
    const auto names = files.contentsOfDirectoryAtPath(path);
    if (!names) return;
    const NSDate now = NSDate::date();
    // The limit is read once, so one pass judges all files alike even if the setting changes. Age
    // counts from the last modification: with a limit of 3600 seconds, a file 3601 seconds old is
    // removed.
    const double lifecycle = static_cast<double>(maxCacheLifecycle_.load());
    for (const std::string& name : *names) {
        const std::string filePath = NSStringByAppendingPathComponent(path, name);
        const auto attributes = files.attributesOfItemAtPath(filePath);
        // The file may have disappeared since the directory was listed.
        if (!attributes) continue;
        // A file exactly as old as the limit is still fresh.
        if (now.timeIntervalSinceDate(attributes->modificationDate) > lifecycle) files.removeItemAtPath(filePath);
    }
}

// Makes two hops: the global queue calls cleanDisk, which queues the actual pass on ioQueue_,
// where the other disk changes run.
void KZFileCache::backgroundCleanDisk() {
    DispatchQueue::global()->async([self = shared_from_this()] { self->cleanDisk(); });
}
