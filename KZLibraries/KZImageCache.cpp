#include "KZLibraries/KZImageCache.h"

#include <utility>

#include "platform/graphics/UIImage.h"

const std::shared_ptr<KZImageCache>& KZImageCache::sharedImageCache() {
    static DispatchOnceToken once;
    static std::shared_ptr<KZImageCache>* shared = nullptr;   // lives as long as the process
    dispatchOnce(once, [] { shared = new std::shared_ptr<KZImageCache>(std::make_shared<KZImageCache>()); });
    return *shared;
}

NSUInteger KZImageCache::costOf(const UIImage& image) { return image.pixelWidth() * image.pixelHeight() * 4; }

KZImageCache::KZImageCache() = default;

KZImageCache::~KZImageCache() { fileCache_->cleanDisk(); }

std::shared_ptr<UIImage> KZImageCache::decoded(const std::string& fileName, const std::optional<NSData>& bytes) const {
    if (!bytes) return nullptr;
    auto image = UIImage::imageWithData(*bytes);
    if (!image) return nullptr;
    const NSUInteger cost = costOf(*image);
    if (cost > largestKeptDecoded) {
        std::lock_guard lock(largeMutex_);
        largeImages_[fileName] = image;
    } else {
        decodedImages_->setObject(KeptPicture{image, nullptr}, fileName, cost);
    }
    return image;
}

std::shared_ptr<UIImage> KZImageCache::keptDecoded(const std::string& fileName, Lookup lookup) const {
    if (auto kept = decodedImages_->objectForKey(fileName)) {
        if (!kept->storedUnread || lookup == Lookup::presence) return kept->image;
        // Kept as it was stored: it is in memory once it has been read. The mark is shared with the
        // entry, so a store under the key meanwhile is never put back to the picture read here.
        if (lookup == Lookup::memory && kept->storedUnread->load()) return nullptr;
        kept->storedUnread->store(false);
        return kept->image;
    }
    std::lock_guard lock(largeMutex_);
    const auto found = largeImages_.find(fileName);
    if (found == largeImages_.end()) return nullptr;
    if (auto image = found->second.lock()) return image;
    largeImages_.erase(found);
    return nullptr;
}

std::shared_ptr<UIImage> KZImageCache::imageFromMemoryCacheForKey(std::string_view key) const {
    const std::string fileName = fileCache_->cachedFileNameForKey(key);
    if (auto kept = keptDecoded(fileName, Lookup::memory)) return kept;
    return decoded(fileName, fileCache_->fileFromMemoryCacheForKey(key));
}

std::shared_ptr<UIImage> KZImageCache::imageFromDiskCacheForKey(std::string_view key) const {
    const std::string fileName = fileCache_->cachedFileNameForKey(key);
    if (auto kept = keptDecoded(fileName, Lookup::read)) return kept;
    return decoded(fileName, fileCache_->fileFromDiskCacheForKey(key));
}

bool KZImageCache::diskImageExistsForKey(std::string_view key) const {
    if (keptDecoded(fileCache_->cachedFileNameForKey(key), Lookup::presence)) return true;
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

void KZImageCache::storeImage(const std::shared_ptr<UIImage>& image, std::string_view key, bool /*toDisk*/) {
    if (!image) return;
    // Read back, the PNG is a picture at scale 1: the same bitmap is kept as that picture. A turned one
    // is written upright, which its bitmap is not, so it is only written.
    const bool upright = image->imageOrientation() == UIImageOrientation::Up;
    storeImageData(UIImagePNGRepresentation(image), key,
                   upright ? UIImage::imageWithImage(*image, 1, UIImageOrientation::Up) : std::shared_ptr<UIImage>());
}

void KZImageCache::storeImageData(NSData data, std::string_view key, bool /*toDisk*/) {
    storeImageData(std::move(data), key, std::shared_ptr<UIImage>());
}

void KZImageCache::storeImageData(NSData data, std::string_view key, const std::shared_ptr<UIImage>& shown) {
    // The bytes never go into memory at once: a picture is kept decoded only when the caller shows it
    // (a thumbnail made for its view, a downloaded picture shown as it came), so that showing it again
    // decodes nothing, and a burst of downloads made into thumbnails cannot crowd out what is on screen.
    // A picture decoded from earlier bytes would outlive them, so it goes now.
    const std::string fileName = fileCache_->cachedFileNameForKey(key);
    decodedImages_->removeObjectForKey(fileName);
    forgetLarge(fileName);
    // A full-screen picture is kept only from reads, while something shows it.
    if (const NSUInteger cost = shown ? costOf(*shown) : 0; shown && cost <= largestKeptDecoded) {
        decodedImages_->setObject(KeptPicture{shown, std::make_shared<std::atomic<bool>>(true)}, fileName, cost);
    }
    fileCache_->storeFile(std::move(data), key, true);
}
