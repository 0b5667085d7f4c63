#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

// A picture held long but seldom shown (the snapshot a pushed screen is swiped back over), kept with
// its pixels deflated: a screen of flat colours and text takes tens of kilobytes where its bitmap takes
// megabytes. Lossless: image() gives the same pixels, scale and orientation. The picture is inflated
// when asked for and shared while anyone holds it, so askers at the same time get one picture and
// the bitmap goes as soon as the last of them lets go. Any thread.
class CompressedImage {
public:
    // nullptr for no picture. A resizable picture's caps are not kept: snapshots are plain pictures.
    static std::shared_ptr<CompressedImage> compressedImageWithImage(const std::shared_ptr<UIImage>& image);

    // The picture; the one given while it is still held anywhere, else inflated anew.
    std::shared_ptr<UIImage> image() const;
    // In points, as UIImage::size.
    CGSize size() const;
    // What the deflated pixels take.
    size_t compressedByteCount() const { return deflated_.size(); }

    CompressedImage(std::vector<uint8_t> deflated, int width, int height, CGFloat scale, UIImageOrientation orientation,
                    const std::shared_ptr<UIImage>& shown);

private:
    std::vector<uint8_t> deflated_;
    int width_ = 0;
    int height_ = 0;
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientation::Up;
    mutable std::mutex mutex_;
    mutable std::weak_ptr<UIImage> shown_;
};
