#include "KZLibraries/KZImageCache.h"

#include <utility>

#include "platform/graphics/UIImage.h"

namespace {

std::shared_ptr<UIImage> decoded(const std::optional<NSData>& bytes) {
    if (!bytes) return nullptr;
    return UIImage::imageWithData(*bytes);
}

}  // namespace

const std::shared_ptr<KZImageCache>& KZImageCache::sharedImageCache() {
    static DispatchOnceToken once;
    static std::shared_ptr<KZImageCache>* shared = nullptr;   // lives as long as the process
    dispatchOnce(once, [] { shared = new std::shared_ptr<KZImageCache>(std::make_shared<KZImageCache>()); });
    return *shared;
}

KZImageCache::KZImageCache() = default;

KZImageCache::~KZImageCache() { fileCache_->cleanDisk(); }

std::shared_ptr<UIImage> KZImageCache::imageFromMemoryCacheForKey(std::string_view key) const {
    return decoded(fileCache_->fileFromMemoryCacheForKey(key));
}

std::shared_ptr<UIImage> KZImageCache::imageFromDiskCacheForKey(std::string_view key) const {
    return decoded(fileCache_->fileFromDiskCacheForKey(key));
}

void KZImageCache::storeImage(const std::shared_ptr<UIImage>& image, std::string_view key) {
    storeImage(image, key, true);
}

void KZImageCache::storeImage(const std::shared_ptr<UIImage>& image, std::string_view key, bool toDisk) {
    if (!image) return;
    storeImageData(UIImagePNGRepresentation(image), key, toDisk);
}

void KZImageCache::storeImageData(NSData data, std::string_view key, bool /*toDisk*/) {
    // Memory fills only from reads, so a burst of downloads cannot crowd out what is on screen.
    fileCache_->storeFile(std::move(data), key, true);
}
