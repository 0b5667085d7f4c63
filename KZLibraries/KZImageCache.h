#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "KZLibraries/KZFileCache.h"
#include "platform/foundation/NSCache.h"
#include "platform/foundation/Value.h"

class UIImage;

// Pictures kept as PNG files by a file cache of their own (folder "ImageTables"). A read keeps the
// picture it decoded, as the phone's image cache does, so that a picture shown again (a row scrolled
// back, a screen opened again) is not decoded again; decoded pictures cost their pixel bytes, and the
// least recently read go first beyond the budget. A picture larger than a screen's worth of a list
// (a full-screen advert) is kept only while something shows it: held for the run it would crowd out
// what the lists read again. Stored pictures always go to disk and never into memory at once; a read
// from disk puts their bytes into memory. A picture stored from its decoded form (a thumbnail made for
// a view) or together with it is kept decoded as well, so that its first read decodes nothing; the
// memory lookup does not see it until that read.
class KZImageCache {
public:
    static constexpr std::string_view directoryName = "ImageTables";
    // A few screens of pictures at scale 2; a decoded picture costs width × height × 4 bytes.
    static constexpr NSUInteger decodedMemoryCost = 20 * 1024 * 1024;
    // Decoded pictures costing more than this are kept only while held elsewhere.
    static constexpr NSUInteger largestKeptDecoded = 1024 * 1024;
    // A decoded picture; for one kept as it was stored, whether it has not been read since (shared by
    // the entry's copies).
    struct KeptPicture {
        std::shared_ptr<UIImage> image;
        std::shared_ptr<std::atomic<bool>> storedUnread;
    };
    using DecodedCache = NSCache<std::string, KeptPicture>;

    // The app's one picture cache; made on first use, never destroyed.
    static const std::shared_ptr<KZImageCache>& sharedImageCache();

    KZImageCache();
    // Expired pictures go with the cache.
    ~KZImageCache();
    KZImageCache(const KZImageCache&) = delete;
    KZImageCache& operator=(const KZImageCache&) = delete;

    // At scale 1; nullptr when nothing is kept or the bytes are no picture. Any thread.
    std::shared_ptr<UIImage> imageFromMemoryCacheForKey(std::string_view key) const;
    std::shared_ptr<UIImage> imageFromDiskCacheForKey(std::string_view key) const;
    // Whether a picture is kept under the key (memory, then the file), learnt from its header without
    // decoding it: for a caller that only asks whether it is there. Any thread.
    bool diskImageExistsForKey(std::string_view key) const;

    // The picture's PNG bytes; a null picture stores nothing.
    void storeImage(const std::shared_ptr<UIImage>& image, std::string_view key);
    void storeImage(const std::shared_ptr<UIImage>& image, std::string_view key, bool toDisk);
    // Always to disk, whatever toDisk says. A picture decoded earlier under the key is let go.
    void storeImageData(NSData data, std::string_view key, bool toDisk);
    // The same, keeping shown (the picture the bytes make, about to be shown) decoded in its place.
    void storeImageData(NSData data, std::string_view key, const std::shared_ptr<UIImage>& shown);

    void clearMemory();
    void clearDisk() { fileCache_->clearDisk(); }
    void cleanDisk() { fileCache_->cleanDisk(); }

    const std::shared_ptr<KZFileCache>& fileCache() const { return fileCache_; }
    const std::shared_ptr<DecodedCache>& decodedImages() const { return decodedImages_; }

private:
    std::shared_ptr<UIImage> decoded(const std::string& fileName, const std::optional<NSData>& bytes) const;
    // The memory lookup does not see what was kept as it was stored until a read has; a presence
    // check sees it without counting as that read.
    enum class Lookup { memory, read, presence };
    std::shared_ptr<UIImage> keptDecoded(const std::string& fileName, Lookup lookup) const;
    static NSUInteger costOf(const UIImage& image);
    // An empty name forgets them all.
    void forgetLarge(const std::string& fileName);

    std::shared_ptr<KZFileCache> fileCache_ = std::make_shared<KZFileCache>(std::string(directoryName));
    mutable std::mutex largeMutex_;
    mutable std::map<std::string, std::weak_ptr<UIImage>> largeImages_;
    std::shared_ptr<DecodedCache> decodedImages_ = [] {
        auto cache = std::make_shared<DecodedCache>();
        cache->setTotalCostLimit(decodedMemoryCost);
        return cache;
    }();
};
