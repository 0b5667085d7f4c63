#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

// A picture held long but seldom shown (the snapshot a pushed screen is swiped back over), kept with
// its pixels deflated: a screen of flat colours and text takes tens of kilobytes where its bitmap takes
// megabytes. Lossless: image() gives the same pixels, scale and orientation. The pixels are deflated
// on a queue of their own, not on the thread that takes the snapshot (a screen being pushed, a page
// appearing); until then the picture given is held. Afterwards it is inflated when asked for and
// shared while anyone holds it, so askers at the same time get one picture and the bitmap goes as soon
// as the last of them lets go. Any thread.
class CompressedImage {
public:
    // nullptr for no picture. A resizable picture's caps are not kept: snapshots are plain pictures.
    static std::shared_ptr<CompressedImage> compressedImageWithImage(const std::shared_ptr<UIImage>& image);

    // The picture; the one given while it is still held anywhere, else inflated anew.
    std::shared_ptr<UIImage> image() const;
    // In points, as UIImage::size.
    CGSize size() const;
    // What the deflated pixels take, once they are (it waits for the queue).
    size_t compressedByteCount() const;
    // Whether the picture given is still held as it came, its pixels not yet deflated.
    bool holdsPictureGiven() const;

    CompressedImage(int width, int height, CGFloat scale, UIImageOrientation orientation,
                    std::shared_ptr<UIImage> given);

private:
    void deflated(std::optional<std::vector<uint8_t>> pixels);

    int width_ = 0;
    int height_ = 0;
    CGFloat scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientation::Up;
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    bool deflating_ = true;
    std::vector<uint8_t> deflated_;
    std::shared_ptr<UIImage> given_;   // until its pixels are deflated; for good when that fails
    mutable std::weak_ptr<UIImage> shown_;
};
