#include "platform/uikit/WebSharedBitmaps.h"

#include <openssl/evp.h>

#include <algorithm>

WebSharedBitmaps& WebSharedBitmaps::shared() {
    // Never destroyed: decodes on the global queue may still ask during the process's end.
    static WebSharedBitmaps& bitmaps = *new WebSharedBitmaps;
    return bitmaps;
}

WebSharedBitmaps::Key WebSharedBitmaps::keyFor(std::string URL, const NSData& bytes, ImageCodec::Size size) {
    Key key{std::move(URL), {}, size};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), key.digest.data(), &length, EVP_sha256(), nullptr);
    return key;
}

std::shared_ptr<UIImage> WebSharedBitmaps::find(const Key& key) {
    std::lock_guard lock(mutex_);
    const auto found = made_.find(key);
    return found == made_.end() ? nullptr : found->second.lock();
}

void WebSharedBitmaps::add(const Key& key, const std::shared_ptr<UIImage>& image) {
    std::lock_guard lock(mutex_);
    // What no page holds any more goes as bitmaps are added, so the records stay as many as the
    // bitmaps held, give or take the last few.
    std::erase_if(made_, [](const auto& record) { return record.second.expired(); });
    made_[key] = image;
}
