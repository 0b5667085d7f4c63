/*
 * Deflates a picture's pixels on a background serial queue and inflates them again on request. The
 * factory returns at once with the given picture still held; the queued job then hands its result
 * to deflated(), which swaps the picture for the bytes. From then on image() shares one inflated
 * copy through a weak pointer. One mutex guards the fields that change, and a condition variable
 * wakes those waiting for the job to end.
 */
#include "platform/graphics/CompressedImage.h"

#include <cairo.h>
#include <zlib.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/BitmapPool.h"

namespace {

// Fast over slow: screens are mostly runs of one colour, which the fastest level already takes down
// to a few percent.
constexpr int kLevel = 1;
constexpr size_t kChunk = 64 * 1024;

// The picture's rows deflated; nothing when zlib fails.
std::optional<std::vector<uint8_t>> deflatePixels(const UIImage& image) {
    cairo_surface_t* bitmap = image.cairoSurface();
    const int width = cairo_image_surface_get_width(bitmap);
    const int height = cairo_image_surface_get_height(bitmap);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(bitmap));
    const unsigned char* pixels = cairo_image_surface_get_data(bitmap);
    z_stream stream{};
    // A failed init leaves nothing to end, unlike the error path in the loop.
    if (deflateInit(&stream, kLevel) != Z_OK) return std::nullopt;
    std::vector<uint8_t> deflated;
    std::vector<uint8_t> chunk(kChunk);
    // Row by row: a stride may hold bytes beyond the row's pixels.
    for (int row = 0; row <= height; ++row) {
        // One pass beyond the last row, with no input, lets Z_FINISH flush what zlib still buffers
        // and close the stream.
        const bool last = row == height;
        stream.next_in = last ? nullptr : const_cast<unsigned char*>(pixels + static_cast<size_t>(row) * stride);
        stream.avail_in = last ? 0 : static_cast<uInt>(width) * 4;
        do {
            stream.next_out = chunk.data();
            stream.avail_out = kChunk;
            // Only Z_STREAM_ERROR is fatal. When output exactly fills the chunk, the next call may
            // have nothing to do and report Z_BUF_ERROR, which is harmless.
            if (deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
                deflateEnd(&stream);
                return std::nullopt;
            }
            // A full chunk means more output may be pending, so the loop calls again before moving
            // to the next row.
            deflated.insert(deflated.end(), chunk.data(), chunk.data() + (kChunk - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    deflated.shrink_to_fit();
    return deflated;
}

}  // namespace

// The weak shown_ is set from the member given_, as the parameter has been moved from by then;
// this needs given_ declared before shown_. It lets image() find the original after deflated()
// drops it, if someone else still holds it.
CompressedImage::CompressedImage(int width, int height, CGFloat scale, UIImageOrientation orientation,
                                 std::shared_ptr<UIImage> given)
    : width_(width), height_(height), scale_(scale), orientation_(orientation), given_(std::move(given)),
      shown_(given_) {}

std::shared_ptr<CompressedImage> CompressedImage::compressedImageWithImage(const std::shared_ptr<UIImage>& image) {
    if (!image || !image->cairoSurface()) return nullptr;
    cairo_surface_t* bitmap = image->cairoSurface();
    // Finishes pending Cairo drawing before the pixels are read directly.
    cairo_surface_flush(bitmap);
    const int width = cairo_image_surface_get_width(bitmap);
    const int height = cairo_image_surface_get_height(bitmap);
    if (!cairo_image_surface_get_data(bitmap) || width <= 0 || height <= 0) return nullptr;
    auto compressed = std::make_shared<CompressedImage>(width, height, image->scale(), image->imageOrientation(), image);
    static const std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("com.plumora.compressed-images");
    // The job lets go of the picture before it tells: by then the compressed picture is its only
    // holder, and lets go of it in turn.
    auto picture = std::make_shared<std::shared_ptr<UIImage>>(image);
    // The weak pointer keeps a waiting job from prolonging the compressed picture's life. The
    // picture sits behind a second shared pointer, so one reset releases it for any copies of the
    // job too.
    queue->async([weak = std::weak_ptr<CompressedImage>(compressed), picture] {
        if (weak.expired()) return picture->reset();   // let go before its turn: nothing to keep
        auto pixels = deflatePixels(**picture);
        picture->reset();
        if (const auto compressed = weak.lock()) compressed->deflated(std::move(pixels));
    });
    return compressed;
}

void CompressedImage::deflated(std::optional<std::vector<uint8_t>> pixels) {
    {
        std::lock_guard lock(mutex_);
        // Cleared on failure as well, or compressedByteCount() would wait for ever.
        deflating_ = false;
        if (pixels) {
            deflated_ = std::move(*pixels);
            given_.reset();   // under the lock: whoever waited finds it gone
        }
    }
    done_.notify_all();
}

size_t CompressedImage::compressedByteCount() const {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !deflating_; });
    // Zero when deflating failed, since the given picture is then kept instead.
    return deflated_.size();
}

bool CompressedImage::holdsPictureGiven() const {
    std::lock_guard lock(mutex_);
    return given_ != nullptr;
}

// Tries the given picture, then a copy still in use, then inflates. The lock is held throughout,
// so a second asker waits and finds the first one's copy.
std::shared_ptr<UIImage> CompressedImage::image() const {
    std::lock_guard lock(mutex_);
    if (given_) return given_;
    if (auto shown = shown_.lock()) return shown;
    cairo_surface_t* bitmap = BitmapPool::createSurface(width_, height_);
    if (cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(bitmap);
        return nullptr;
    }
    cairo_surface_flush(bitmap);
    unsigned char* pixels = cairo_image_surface_get_data(bitmap);
    // The new surface's own stride is used; the deflated data holds no padding, so the two strides
    // need not match.
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(bitmap));
    z_stream stream{};
    bool whole = inflateInit(&stream) == Z_OK;
    stream.next_in = const_cast<uint8_t*>(deflated_.data());
    stream.avail_in = static_cast<uInt>(deflated_.size());
    for (int row = 0; whole && row < height_; ++row) {
        stream.next_out = pixels + static_cast<size_t>(row) * stride;
        stream.avail_out = static_cast<uInt>(width_) * 4;
        const int status = inflate(&stream, Z_SYNC_FLUSH);
        // A row must be filled completely. Z_STREAM_END is accepted because the stream may close
        // with the last row; an earlier end leaves a later row short and fails.
        whole = stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
    }
    inflateEnd(&stream);
    if (!whole) {
        cairo_surface_destroy(bitmap);
        return nullptr;
    }
    // Tells Cairo that the pixels were changed behind its back.
    cairo_surface_mark_dirty(bitmap);
    auto shown = std::make_shared<UIImage>(bitmap, scale_, orientation_);
    // Held weakly, so the bitmap can go once its users let go.
    shown_ = shown;
    return shown;
}

// Quarter turns swap the sides: 200 by 100 pixels at scale 2 is stored as 100 by 50 points and
// reported for Right as 50 by 100.
CGSize CompressedImage::size() const {
    const CGSize stored = CGSizeMake(width_ / scale_, height_ / scale_);
    switch (orientation_) {
        case UIImageOrientation::Left:
        case UIImageOrientation::Right:
        case UIImageOrientation::LeftMirrored:
        case UIImageOrientation::RightMirrored: return CGSizeMake(stored.height, stored.width);
        default: return stored;
    }
}
