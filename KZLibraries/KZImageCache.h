#pragma once

#include <memory>
#include <string_view>

#include "KZLibraries/KZFileCache.h"
#include "platform/foundation/Value.h"

class UIImage;

// Pictures kept as PNG files by a file cache of their own (folder "ImageTables"). Memory holds the
// bytes, never decoded pictures: every read decodes. Stored pictures always go to disk and never
// into memory at once; a read from disk puts their bytes into memory.
class KZImageCache {
public:
    static constexpr std::string_view directoryName = "ImageTables";

    // The app's one picture cache; made on first use, never destroyed.
    static const std::shared_ptr<KZImageCache>& sharedImageCache();

    KZImageCache();
    // Expired pictures go with the cache.
    ~KZImageCache();
    KZImageCache(const KZImageCache&) = delete;
    KZImageCache& operator=(const KZImageCache&) = delete;

    // Decoded at scale 1; nullptr when nothing is kept or the bytes are no picture.
    std::shared_ptr<UIImage> imageFromMemoryCacheForKey(std::string_view key) const;
    std::shared_ptr<UIImage> imageFromDiskCacheForKey(std::string_view key) const;

    // The picture's PNG bytes; a null picture stores nothing.
    void storeImage(const std::shared_ptr<UIImage>& image, std::string_view key);
    void storeImage(const std::shared_ptr<UIImage>& image, std::string_view key, bool toDisk);
    // Always to disk, whatever toDisk says.
    void storeImageData(NSData data, std::string_view key, bool toDisk);

    void clearMemory() { fileCache_->clearMemory(); }
    void clearDisk() { fileCache_->clearDisk(); }
    void cleanDisk() { fileCache_->cleanDisk(); }

    const std::shared_ptr<KZFileCache>& fileCache() const { return fileCache_; }

private:
    std::shared_ptr<KZFileCache> fileCache_ = std::make_shared<KZFileCache>(std::string(directoryName));
};
