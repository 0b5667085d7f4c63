#include "KZLibraries/KZImageCache.h"

#include <utility>

#include "platform/graphics/UIImage.h"

const std::shared_ptr<KZImageCache>& KZImageCache::sharedImageCache() {
    static DispatchOnceToken once;
    static std::shared_ptr<KZImageCache>* shared = nullptr;   // lives as long as the process
    dispatchOnce(once, [] { shared = new std::shared_ptr<KZImageCache>(std::make_shared<KZImageCache>()); });
    return *shared;
}

KZImageCache::KZImageCache() = default;

KZImageCache::~KZImageCache() { fileCache_->cleanDisk(); }

std::shared_ptr<UIImage> KZImageCache::decoded(const std::string& fileName, const std::optional<NSData>& bytes) const {
    if (!bytes) return nullptr;
    auto image = UIImage::imageWithData(*bytes);
    if (!image) return nullptr;
    const NSUInteger cost = image->pixelWidth() * image->pixelHeight() * 4;
    if (cost > largestKeptDecoded) {
        std::lock_guard lock(largeMutex_);
        largeImages_[fileName] = image;
    } else {
        decodedImages_->setObject(image, fileName, cost);
    }
    return image;
}

std::shared_ptr<UIImage> KZImageCache::keptDecoded(const std::string& fileName) const {
    if (auto kept = decodedImages_->objectForKey(fileName)) return *kept;
    std::lock_guard lock(largeMutex_);
    const auto found = largeImages_.find(fileName);
    if (found == largeImages_.end()) return nullptr;
    if (auto image = found->second.lock()) return image;
    largeImages_.erase(found);
    return nullptr;
}

std::shared_ptr<UIImage> KZImageCache::imageFromMemoryCacheForKey(std::string_view key) const {
    const std::string fileName = fileCache_->cachedFileNameForKey(key);
    if (auto kept = keptDecoded(fileName)) return kept;
    return decoded(fileName, fileCache_->fileFromMemoryCacheForKey(key));
}

std::shared_ptr<UIImage> KZImageCache::imageFromDiskCacheForKey(std::string_view key) const {
    const std::string fileName = fileCache_->cachedFileNameForKey(key);
    if (auto kept = keptDecoded(fileName)) return kept;
    return decoded(fileName, fileCache_->fileFromDiskCacheForKey(key));
}

bool KZImageCache::diskImageExistsForKey(std::string_view key) const {
    if (keptDecoded(fileCache_->cachedFileNameForKey(key))) return true;
    const std::optional<NSData> bytes = fileCache_->fileFromDiskCacheForKey(key);
    return bytes && UIImage::isImageData(*bytes);
}

void KZImageCache::forgetLarge(const std::string& fileName) {
    std::lock_guard lock(largeMutex_);
    if (fileName.empty()) {
        largeImages_.clear();
    } else {
        largeImages_.erase(fileName);
    }
}

void KZImageCache::clearMemory() {
    decodedImages_->removeAllObjects();
    forgetLarge("");
    fileCache_->clearMemory();
}

void KZImageCache::storeImage(const std::shared_ptr<UIImage>& image, std::string_view key) {
    storeImage(image, key, true);
}

void KZImageCache::storeImage(const std::shared_ptr<UIImage>& image, std::string_view key, bool toDisk) {
    if (!image) return;
    storeImageData(UIImagePNGRepresentation(image), key, toDisk);
}

void KZImageCache::storeImageData(NSData data, std::string_view key, bool /*toDisk*/) {
    // Memory fills only from reads, so a burst of downloads cannot crowd out what is on screen. A
    // picture decoded from earlier bytes would outlive them, so it goes now.
    const std::string fileName = fileCache_->cachedFileNameForKey(key);
    decodedImages_->removeObjectForKey(fileName);
    forgetLarge(fileName);
    fileCache_->storeFile(std::move(data), key, true);
}
