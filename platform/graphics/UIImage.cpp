/*
 * Makes pictures from files, encoded bytes, raw pixels or another picture's bitmap, and turns them
 * back into pixels, PNG or JPEG. Each image holds a reference to a cairo surface, which variants
 * made from it share instead of copying. Named images pass through one process-wide cache behind a
 * mutex, which is released while a file is read and decoded. Drawing goes to the calling thread's
 * current context.
 */
#include "platform/graphics/UIImage.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIGraphics.h"

#ifndef PLUMORA_SOURCE_RESOURCES
#define PLUMORA_SOURCE_RESOURCES "resources"
#endif

namespace {

// Icons and small pieces are kept for the whole run; a picture larger than this (a launch picture,
// a full-screen background) is kept only while something still holds it, as the phone's named-image
// cache lets go of what nobody uses.
constexpr size_t kMostPixelBytesKeptForGood = 256 * 1024;

// The mutex guards all the other fields. A name sits in reading while its file is decoded, then
// moves to loaded or large. A failed read leaves it in none of them, so the next request tries the
// disk again.
struct NamedImages {
    std::mutex mutex;
    std::string directory = PLUMORA_SOURCE_RESOURCES;
    std::map<std::string, std::shared_ptr<UIImage>> loaded;
    // An entry here can outlive its picture; the next lookup of the name finds it expired, erases
    // it and reads the file again.
    std::map<std::string, std::weak_ptr<UIImage>> large;
    std::map<std::string, std::shared_future<std::shared_ptr<UIImage>>> reading;
};

NamedImages& namedImages() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static NamedImages& images = *new NamedImages;
    return images;
}

bool isSideways(UIImageOrientation orientation) {
    switch (orientation) {
        case UIImageOrientation::Left:
        case UIImageOrientation::Right:
        case UIImageOrientation::LeftMirrored:
        case UIImageOrientation::RightMirrored: return true;
        default: return false;
    }
}

std::optional<NSData> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return NSData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CGFloat scaleOfFileName(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    if (stem.ends_with("@3x")) return 3;
    if (stem.ends_with("@2x")) return 2;
    return 1;
}

// The picture as shown, at its pixel size, for the encoders (which know nothing of orientation).
cairo_surface_t* uprightBitmap(const UIImage& image) {
    // The size is in points with the sides already exchanged, so a 40 × 20 pixel bitmap at scale 2
    // shown Right is 10 × 20 points and needs a 20 × 40 surface. Rounding absorbs what dividing
    // and multiplying by the scale may lose.
    const int width = static_cast<int>(std::lround(image.size().width * image.scale()));
    const int height = static_cast<int>(std::lround(image.size().height * image.scale()));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const CGAffineTransform t = image.orientationTransform();
    cairo_matrix_t matrix;
    // Turns and flips are the same in points and pixels, but the offsets are in points and have to
    // be scaled: for Down, a 40 pixel width at scale 2 gives tx = 20, which becomes 40.
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx * image.scale(), t.ty * image.scale());
    cairo_transform(cr, &matrix);
    cairo_set_source_surface(cr, image.cairoSurface(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
}

}  // namespace

// A scale of 0 or less becomes 1, so the divisions by scale_ in size() and orientationTransform()
// never meet a zero.
UIImage::UIImage(cairo_surface_t* bitmap, CGFloat scale, UIImageOrientation orientation)
    : bitmap_(bitmap, cairo_surface_destroy), scale_(scale > 0 ? scale : 1), orientation_(orientation) {}

bool UIImage::isImageData(const NSData& data) { return ImageCodec::readsHeader(data); }

std::shared_ptr<UIImage> UIImage::imageWithData(const NSData& data, CGFloat scale) {
    cairo_surface_t* bitmap = ImageCodec::decode(data);
    if (!bitmap) return nullptr;
    return std::make_shared<UIImage>(bitmap, scale, UIImageOrientation::Up);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    const std::optional<NSData> bytes = readFile(path);
    if (!bytes) return nullptr;
    return imageWithData(*bytes, scaleOfFileName(path));
}

// Looks among the images kept for good, then the large ones still held somewhere, then the reads
// under way, and goes to the disk last. The lock is held through all these lookups, so a name
// cannot change place between two of them.
std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    NamedImages& images = namedImages();
    std::unique_lock lock(images.mutex);
    if (auto found = images.loaded.find(name); found != images.loaded.end()) return found->second;
    if (auto found = images.large.find(name); found != images.large.end()) {
        if (auto image = found->second.lock()) return image;
        images.large.erase(found);
    }
    // A picture another thread is reading now is waited for, not read twice; the lock is not held
    // while a picture is read, so that small icons asked for meanwhile need not wait for a large one.
    if (auto reading = images.reading.find(name); reading != images.reading.end()) {
        std::shared_future<std::shared_ptr<UIImage>> pending = reading->second;
        // The reading thread needs this mutex before it can fulfil its promise, so waiting with
        // the lock held would block both threads for ever.
        lock.unlock();
        return pending.get();
    }
    std::promise<std::shared_ptr<UIImage>> promise;
    // Entered under the same lock as the failed lookups, so two threads cannot both decide to read
    // the same name.
    images.reading.emplace(name, promise.get_future().share());
    const std::filesystem::path given(name);
    const std::string extension = given.has_extension() ? given.extension().string() : ".png";
    // Copied under the lock, to read from now and to compare with the current folder once the read
    // is done.
    const std::string directory = images.directory;
    // A folder in the name is kept: "tabs/home" is looked for in images/tabs.
    const std::filesystem::path base = std::filesystem::path(directory) / "images" / given.parent_path();
    lock.unlock();

    std::shared_ptr<UIImage> image;
    const std::string stem = given.stem().string();
    for (const std::string& file : {stem + "@2x" + extension, stem + extension}) {
        const std::filesystem::path path = base / file;
        const std::optional<NSData> bytes = readFile(path);
        if (!bytes) continue;
        image = imageWithData(*bytes, scaleOfFileName(path));
        if (image) break;
    }

    lock.lock();
    // Threads already waiting hold their own copy of the future, so erasing the entry does not cut
    // them off.
    images.reading.erase(name);
    if (image && images.directory == directory) {   // not read from a folder since replaced
        // At 4 bytes a pixel the limit is 65,536 pixels: a 256 × 256 picture just fits and is kept
        // for good, while a 257 × 256 one is held weakly.
        if (static_cast<size_t>(image->pixelWidth()) * image->pixelHeight() * 4 > kMostPixelBytesKeptForGood) {
            images.large[name] = image;
        } else {
            images.loaded.emplace(name, image);
        }
    }
    lock.unlock();
    // Fulfilled even when image is null, so that threads waiting for a missing picture get nullptr
    // instead of waiting on.
    promise.set_value(image);
    return image;
}

void UIImage::setResourcesDirectory(const std::string& directory) {
    NamedImages& images = namedImages();
    std::lock_guard lock(images.mutex);
    // Both caches are emptied together with the change, since the same name may mean another file
    // in the new folder. Images in use live on through whoever holds them.
    images.directory = directory;
    images.loaded.clear();
    images.large.clear();
}

void UIImage::resetForTesting() { setResourcesDirectory(PLUMORA_SOURCE_RESOURCES); }

std::string UIImage::resourcesDirectory() {
    NamedImages& images = namedImages();
    std::lock_guard lock(images.mutex);
    return images.directory;
}

std::shared_ptr<UIImage> UIImage::imageWithBGRAPixels(const uint8_t* pixels, size_t width, size_t height,
                                                      size_t bytesPerRow, CGFloat scale, UIImageOrientation orientation) {
    cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    // On failure cairo returns an error surface, not a null pointer, and that surface still has to
    // be given back.
    if (cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(bitmap);
        return nullptr;
    }
    unsigned char* target = cairo_image_surface_get_data(bitmap);
    // Cairo chooses its own row length, which may differ from the caller's bytesPerRow, so rows
    // are copied one by one.
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(bitmap));
    for (size_t row = 0; row < height; ++row) {
        uint8_t* out = target + row * stride;
        const uint8_t* in = pixels + row * bytesPerRow;
        // Cairo's ARGB32 pixel is a 32-bit word in the machine's byte order. On a little-endian
        // machine it lies in memory as B, G, R, A, just as the input does; otherwise the four
        // bytes have to be reversed.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, in, width * 4);
        } else {
            for (size_t x = 0; x < width; ++x) {
                out[4 * x] = in[4 * x + 3];
                out[4 * x + 1] = in[4 * x + 2];
                out[4 * x + 2] = in[4 * x + 1];
                out[4 * x + 3] = in[4 * x];
            }
        }
    }
    // Cairo must be told of pixels written behind its back before it uses the surface again.
    cairo_surface_mark_dirty(bitmap);
    return std::make_shared<UIImage>(bitmap, scale, orientation);
}

std::shared_ptr<UIImage> UIImage::imageWithImage(const UIImage& image, CGFloat scale, UIImageOrientation orientation) {
    // The added reference is the one the new image takes over. Cap insets and resizing mode are
    // not carried along.
    return std::make_shared<UIImage>(cairo_surface_reference(image.cairoSurface()), scale, orientation);
}

size_t UIImage::pixelWidth() const { return static_cast<size_t>(cairo_image_surface_get_width(bitmap_.get())); }
size_t UIImage::pixelHeight() const { return static_cast<size_t>(cairo_image_surface_get_height(bitmap_.get())); }

CGSize UIImage::size() const {
    // A 60 × 40 pixel bitmap at scale 2 is 30 × 20 points, or 20 × 30 when shown Right.
    const CGSize stored = CGSizeMake(pixelWidth() / scale_, pixelHeight() / scale_);
    return isSideways(orientation_) ? CGSizeMake(stored.height, stored.width) : stored;
}

CGAffineTransform UIImage::orientationTransform() const {
    // These are the stored bitmap's sides, not the exchanged ones of size(). The offsets below
    // bring the turned picture back to the origin: for Right with w = 30 and h = 20, (0, 0) goes
    // to (20, 0) and (30, 20) goes to (0, 30), which fills 20 × 30.
    const CGFloat w = pixelWidth() / scale_;
    const CGFloat h = pixelHeight() / scale_;
    switch (orientation_) {
        case UIImageOrientation::Up: return CGAffineTransformIdentity;
        case UIImageOrientation::Down: return CGAffineTransformMake(-1, 0, 0, -1, w, h);
        case UIImageOrientation::Left: return CGAffineTransformMake(0, -1, 1, 0, 0, w);
        case UIImageOrientation::Right: return CGAffineTransformMake(0, 1, -1, 0, h, 0);
        case UIImageOrientation::UpMirrored: return CGAffineTransformMake(-1, 0, 0, 1, w, 0);
        case UIImageOrientation::DownMirrored: return CGAffineTransformMake(1, 0, 0, -1, 0, h);
        case UIImageOrientation::LeftMirrored: return CGAffineTransformMake(0, 1, 1, 0, 0, 0);
        case UIImageOrientation::RightMirrored: return CGAffineTransformMake(0, -1, -1, 0, h, w);
    }
    return CGAffineTransformIdentity;
}

NSData UIImage::bgraPixels() const {
    // Completes any drawing cairo still has pending, so that the memory read below is up to date.
    cairo_surface_flush(bitmap_.get());
    const size_t width = pixelWidth();
    const size_t height = pixelHeight();
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(bitmap_.get()));
    const unsigned char* data = cairo_image_surface_get_data(bitmap_.get());
    NSData out(width * height * 4);
    for (size_t row = 0; row < height; ++row) {
        const unsigned char* in = data + row * stride;
        // Output rows are packed without the padding a cairo row may have.
        uint8_t* target = out.data() + row * width * 4;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(target, in, width * 4);
        } else {
            for (size_t x = 0; x < width; ++x) {
                target[4 * x] = in[4 * x + 3];
                target[4 * x + 1] = in[4 * x + 2];
                target[4 * x + 2] = in[4 * x + 1];
                target[4 * x + 3] = in[4 * x];
            }
        }
    }
    return out;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(const UIEdgeInsets& capInsets, UIImageResizingMode mode) const {
    auto image = std::make_shared<UIImage>(cairo_surface_reference(bitmap_.get()), scale_, orientation_);
    image->capInsets_ = capInsets;
    image->resizingMode_ = mode;
    return image;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(NSInteger leftCapWidth, NSInteger topCapHeight) const {
    const CGSize shown = size();
    UIEdgeInsets caps;
    if (leftCapWidth > 0) {
        caps.left = static_cast<CGFloat>(leftCapWidth);
        // The right cap takes what the left cap and the one-point middle leave: a width of 21 with
        // a left cap of 10 gives 10. A cap as wide as the picture would give -1, which is raised
        // to 0.
        caps.right = std::max<CGFloat>(0, shown.width - caps.left - 1);
    }
    if (topCapHeight > 0) {
        caps.top = static_cast<CGFloat>(topCapHeight);
        caps.bottom = std::max<CGFloat>(0, shown.height - caps.top - 1);
    }
    auto image = resizableImageWithCapInsets(caps, UIImageResizingMode::Stretch);
    image->leftCapWidth_ = leftCapWidth;
    image->topCapHeight_ = topCapHeight;
    return image;
}

void UIImage::drawInRect(CGRect rect) const { drawInRect(rect, CGBlendMode::Normal, 1); }

void UIImage::drawInRect(CGRect rect, CGBlendMode blendMode, CGFloat alpha) const {
    if (const auto context = UIGraphicsGetCurrentContext()) context->drawImage(*this, rect, blendMode, alpha);
}

void UIImage::drawAtPoint(CGPoint point) const {
    // The size is in points and as shown, so a sideways picture covers its exchanged sides.
    drawInRect(CGRectMake(point.x, point.y, size().width, size().height));
}

NSData UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image) {
    if (!image) return {};
    cairo_surface_t* upright = uprightBitmap(*image);
    NSData data = ImageCodec::encodePNG(upright);
    cairo_surface_destroy(upright);
    return data;
}

NSData UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, CGFloat compressionQuality) {
    if (!image) return {};
    // Scales 0 to 1 up to the encoder's percentage and holds it within 1 to 100: 0.8 becomes 80, 0
    // becomes 1 and 1.5 becomes 100.
    const int quality = std::clamp(static_cast<int>(std::lround(compressionQuality * 100)), 1, 100);
    cairo_surface_t* upright = uprightBitmap(*image);
    NSData data = ImageCodec::encodeJPEG(upright, quality);
    cairo_surface_destroy(upright);
    return data;
}
