#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/foundation/Value.h"
#include "platform/graphics/ImageCodec.h"

class UIImage;

// The bitmaps the app's pages have made of their pictures, found again by what they were made of: a
// person opens the same promotion twice, one over the other, or two pages show the same banner, and
// each would otherwise hold a decoded copy of its own (a phone-sized picture is megabytes). A bitmap
// is the same one only for the same address, the same bytes (by their SHA-256) and the same size.
// Nothing is kept here: a bitmap is found while some page still holds it. Any thread.
class WebSharedBitmaps {
public:
    struct Key {
        std::string URL;
        std::array<unsigned char, 32> digest{};
        ImageCodec::Size size;

        auto operator<=>(const Key& other) const {
            return std::tie(URL, digest, size.width, size.height) <=>
                   std::tie(other.URL, other.digest, other.size.width, other.size.height);
        }
        bool operator==(const Key& other) const = default;
    };

    static WebSharedBitmaps& shared();
    static Key keyFor(std::string URL, const NSData& bytes, ImageCodec::Size size);

    // The bitmap made for the key while a page holds it, else nothing.
    std::shared_ptr<UIImage> find(const Key& key);
    void add(const Key& key, const std::shared_ptr<UIImage>& image);

private:
    WebSharedBitmaps() = default;

    std::mutex mutex_;
    std::map<Key, std::weak_ptr<UIImage>> made_;
};
