/*
 * Draws new pictures out of colours and existing images: fills, tinting, scaling, cropping,
 * rotation, blur and grayscale. Most functions paint through drawCanvas, which picks the scale and
 * hands back the result. Blur and grayscale work on raw BGRA bytes in a context of one pixel a
 * point, then wrap the bytes with the source's scale and orientation. Sources are not modified,
 * but rotate and glassBlurWithRadius may return the very image they were given.
 */
#include "KZLibraries/Additions/UIImage+KZLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphicsImageRenderer.h"
#include "platform/uikit/UIScreen.h"

namespace KZLibraries {
namespace {

// Old non-Retina devices draw at scale 1 even where the screen's scale says otherwise.
CGFloat canvasScale() {
    const auto& screen = UIScreen::mainScreen();
    CGSize mode = screen->currentModeSize();
    bool nonRetina = (mode.width == 320 && mode.height == 480) || (mode.width == 768 && mode.height == 1024);
    return nonRetina ? 1 : screen->scale();
}

// Begins a canvas of the size, lets `draw` paint into it and returns the picture.
template <typename Draw>
std::shared_ptr<UIImage> drawCanvas(CGSize size, Draw&& draw) {
    return UIGraphicsImageRenderer(size, false, canvasScale()).imageWithActions(draw);
}

// The stored bitmap's size in points, before orientation.
CGSize storedSize(const UIImage& image) {
    return CGSizeMake(image.pixelWidth() / image.scale(), image.pixelHeight() / image.scale());
}

// Stretches the image over the whole result, so keeping the proportions is up to the caller's
// choice of size.
std::shared_ptr<UIImage> drawScaled(const std::shared_ptr<UIImage>& image, CGSize result) {
    return drawCanvas(result, [&](CGContext& context) {
        context.drawImage(*image, CGRectMake(0, 0, result.width, result.height));
    });
}

// Sum of a row (or column) of `count` values, `stride` apart, over a window of `kernel` values around
// each one, with the values past either end repeating the end value; the sums go to `out` in a row.
void boxSums(const uint32_t* in, uint32_t* out, size_t count, size_t stride, size_t kernel) {
    // The window spans 2 * half + 1 values, so kernel must be odd for it to match the area the
    // caller divides by. The count must be at least 1, or the clamp has no valid range.
    const ptrdiff_t half = static_cast<ptrdiff_t>(kernel / 2);
    const ptrdiff_t last = static_cast<ptrdiff_t>(count) - 1;
    auto at = [&](ptrdiff_t i) { return in[static_cast<size_t>(std::clamp<ptrdiff_t>(i, 0, last)) * stride]; };
    uint32_t sum = 0;
    for (ptrdiff_t i = -half; i <= half; ++i) sum += at(i);
    for (ptrdiff_t i = 0; i <= last; ++i) {
        // The sum slides instead of being rebuilt, so the cost does not grow with the kernel. For
        // 1, 2, 3 and a kernel of 3 it starts at 1 + 1 + 2 = 4, then becomes 4 + 3 - 1 = 6 and 6 +
        // 3 - 1 = 8.
        out[i] = sum;
        sum += at(i + half + 1);
        sum -= at(i - half);
    }
}

// One box convolution over 8-bit four-channel pixels, square kernel, edges extended; `work` holds the
// row sums of every channel.
void boxConvolve(const std::vector<uint8_t>& source, std::vector<uint8_t>& destination, std::vector<uint32_t>& work,
                 size_t width, size_t height, size_t bytesPerRow, size_t kernel) {
    const uint32_t area = static_cast<uint32_t>(kernel * kernel);
    std::vector<uint32_t> line(std::max(width, height));
    std::vector<uint32_t> sums(std::max(width, height));
    // A square box splits into a pass over rows and one over columns. Rows are summed into work,
    // one width-by-height plane per channel, and the columns of that plane are then read with a
    // stride of width. Division waits until both sums are done, so rounding happens once per pass.
    for (size_t channel = 0; channel < 4; ++channel) {
        for (size_t y = 0; y < height; ++y) {
            for (size_t x = 0; x < width; ++x) line[x] = source[y * bytesPerRow + x * 4 + channel];
            boxSums(line.data(), work.data() + (channel * height + y) * width, width, 1, kernel);
        }
        for (size_t x = 0; x < width; ++x) {
            boxSums(work.data() + channel * height * width + x, sums.data(), height, width, kernel);
            // Adding half the area rounds to nearest: with a kernel of 3, a sum of 41 gives (41 +
            // 4) / 9 = 5, where plain division would give 4.
            for (size_t y = 0; y < height; ++y)
                destination[y * bytesPerRow + x * 4 + channel] = static_cast<uint8_t>((sums[y] + area / 2) / area);
        }
    }
}

}  // namespace

std::shared_ptr<UIImage> imageWithSolidColor(const std::shared_ptr<UIColor>& color, CGSize size, CGFloat alpha) {
    return drawCanvas(size, [&](CGContext& context) {
        // The context's alpha multiplies the colour's own, so a half-transparent colour at 0.5
        // ends up at a quarter.
        context.setAlpha(alpha);
        context.setFillColor(color);
        context.fillRect(CGRectMake(0, 0, size.width, size.height));
    });
}

std::shared_ptr<UIImage> imageWithColor(const std::shared_ptr<UIImage>& image, const std::shared_ptr<UIColor>& color) {
    if (!image) return nullptr;
    CGSize size = image->size();
    return drawCanvas(size, [&](CGContext& context) {
        // The mask lies as a bitmap is drawn: flip to y upward so that it lands upright.
        context.translateCTM(0, size.height);
        context.scaleCTM(1, -1);
        context.setBlendMode(CGBlendMode::Normal);
        // The clip limits only what is painted after it, so it has to precede the fill; the image
        // then supplies the shape and the colour the paint.
        context.clipToMask(CGRectMake(0, 0, size.width, size.height), *image);
        context.setFillColor(color);
        // Past the bottom edge as well, so that rounding leaves no unpainted row.
        context.fillRect(CGRectMake(0, 0, size.width, size.height + 15));
    });
}

std::shared_ptr<UIImage> imageFitInSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    if (!image) return nullptr;
    CGSize own = image->size();
    double widthRatio = own.width / size.width;
    double heightRatio = own.height / size.height;
    // The side with the larger ratio decides, so the other one fits too: 400 x 200 into 100 x 100
    // has ratios 4 and 2 and gives 100 x 50. The picture has that size, not the requested one with
    // margins.
    CGSize result = widthRatio >= heightRatio ? CGSizeMake(size.width, size.width * own.height / own.width)
                                              : CGSizeMake(size.height * own.width / own.height, size.height);
    return drawScaled(image, result);
}

std::shared_ptr<UIImage> imageFillInSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    if (!image) return nullptr;
    CGSize own = image->size();
    double widthRatio = own.width / size.width;
    double heightRatio = own.height / size.height;
    // The opposite choice to imageFitInSize: the smaller ratio decides and the other side runs
    // over. 400 x 200 for 100 x 100 gives 200 x 100, and the excess is not cropped.
    CGSize result = widthRatio <= heightRatio ? CGSizeMake(size.width, size.width * own.height / own.width)
                                              : CGSizeMake(size.height * own.width / own.height, size.height);
    return drawScaled(image, result);
}

std::shared_ptr<UIImage> imageInRect(const std::shared_ptr<UIImage>& image, CGRect rect) {
    if (!image || rect.size.width <= 0 || rect.size.height <= 0) return nullptr;
    CGSize own = image->size();
    return drawCanvas(rect.size, [&](CGContext& context) {
        // Cropping is done by shifting: a rect starting at (10, 20) puts the image at (-10, -20),
        // and the canvas edge cuts off the rest. Parts of the rect beyond the image stay
        // unpainted.
        context.drawImage(*image, CGRectMake(-rect.origin.x, -rect.origin.y, own.width, own.height));
    });
}

std::shared_ptr<UIImage> rotate(const std::shared_ptr<UIImage>& image, UIImageOrientation orientation) {
    if (!image) return nullptr;
    if (orientation == UIImageOrientation::Up) return image;
    // The cases below use the stored bitmap's sides, because drawCGImage lays down the bitmap
    // without its orientation.
    const CGSize stored = storedSize(*image);
    const CGFloat w = stored.width;
    const CGFloat h = stored.height;
    const double pi = std::numbers::pi;
    CGAffineTransform transform = CGAffineTransformIdentity;
    bool sideways = false;
    // In each case the innermost operation applies to a point first. Turning or mirroring about
    // the origin throws the bitmap off the canvas, and the translation brings it back. For Down,
    // the half turn takes (x, y) to (-x, -y) and the translation makes that (w - x, h - y).
    switch (orientation) {
    case UIImageOrientation::Up:
        break;
    case UIImageOrientation::Down:
        transform = CGAffineTransformRotate(CGAffineTransformMakeTranslation(w, h), pi);
        break;
    case UIImageOrientation::Left:
        transform = CGAffineTransformRotate(CGAffineTransformMakeTranslation(0, w), -pi / 2);
        sideways = true;
        break;
    case UIImageOrientation::Right:
        transform = CGAffineTransformRotate(CGAffineTransformMakeTranslation(h, 0), pi / 2);
        sideways = true;
        break;
    case UIImageOrientation::UpMirrored:
        transform = CGAffineTransformScale(CGAffineTransformMakeTranslation(w, 0), -1, 1);
        break;
    case UIImageOrientation::DownMirrored:
        transform = CGAffineTransformScale(CGAffineTransformMakeTranslation(0, h), 1, -1);
        break;
    case UIImageOrientation::LeftMirrored:
        transform = CGAffineTransformRotate(CGAffineTransformScale(CGAffineTransformMakeTranslation(h, w), -1, 1), -pi / 2);
        sideways = true;
        break;
    case UIImageOrientation::RightMirrored:
        // No translation is needed here: the quarter turn gives (-y, x), and the mirroring makes
        // it (y, x), which already lies inside the h by w canvas.
        transform = CGAffineTransformRotate(CGAffineTransformMakeScale(-1, 1), pi / 2);
        sideways = true;
        break;
    default:
        throw std::invalid_argument("rotate: not an image orientation");
    }
    // A quarter turn exchanges the sides: a 400 x 300 bitmap needs a 300 x 400 canvas.
    CGSize canvas = sideways ? swapWidthAndHeight(stored) : stored;
    return drawCanvas(canvas, [&](CGContext& context) {
        // A bitmap is drawn for y upward, so one axis has to be mirrored: x for the quarter turns,
        // y for the rest. This is set before the case's transform is concatenated, so points pass
        // through that transform first and the mirroring last. Swapping the two steps would move
        // the picture off the canvas.
        if (sideways) {
            context.scaleCTM(-1, 1);
            context.translateCTM(-h, 0);
        } else {
            context.scaleCTM(1, -1);
            context.translateCTM(0, -h);
        }
        context.concatCTM(transform);
        context.drawCGImage(CGRectMake(0, 0, w, h), *image);
    });
}

CGSize swapWidthAndHeight(CGSize size) { return CGSizeMake(size.height, size.width); }

std::shared_ptr<UIImage> glassBlurWithRadius(const std::shared_ptr<UIImage>& image, CGFloat radius,
                                             unsigned iterations, std::shared_ptr<UIColor> tintColor) {
    if (!image) return nullptr;
    if (!tintColor) tintColor = UIColor::whiteColor();
    CGSize size = image->size();
    if (std::floor(size.width) * std::floor(size.height) <= 0) return image;
    // A radius out of range is replaced, not clamped: 150 gives 50, not 100.
    if (radius > 100 || radius < 0) radius = 50;
    // The radius is in points and the kernel in pixels, made odd so that it has a centre, as
    // boxSums needs. Radius 10 at scale 2 gives 20, then 21; radius 0 gives 1, which leaves the
    // pixels unchanged.
    auto kernel = static_cast<unsigned>(radius * image->scale());
    if (kernel % 2 == 0) kernel += 1;

    const size_t width = image->pixelWidth();
    const size_t height = image->pixelHeight();
    const size_t bytesPerRow = width * 4;
    std::vector<uint8_t> first = image->bgraPixels();
    std::vector<uint8_t> second(first.size());
    std::vector<uint32_t> work(width * height * 4);
    // After each swap, first holds the newest result, so it is the right buffer to read even with
    // no iterations. Repeated box blurs come close to a Gaussian one.
    for (unsigned i = 0; i < iterations; ++i) {
        boxConvolve(first, second, work, width, height, bytesPerRow, kernel);
        std::swap(first, second);
    }

    // One point a pixel, so the tint covers exactly the bitmap.
    CGContext context(CGSizeMake(width, height), false, 1);
    auto blurred = UIImage::imageWithBGRAPixels(first.data(), width, height, bytesPerRow);
    context.drawImage(*blurred, CGRectMake(0, 0, width, height), CGBlendMode::Copy, 1);
    // The tint's own alpha only decides whether it is painted. colorWithAlphaComponent replaces it
    // with 0.25, so without this test a clear colour would tint as well.
    if (tintColor->alpha() > 0) {
        context.saveGState();
        context.setFillColor(tintColor->colorWithAlphaComponent(0.25));
        // PlusLighter adds the tint to what is there, up to full brightness; white at 0.25 raises
        // each colour channel by about 64.
        context.setBlendMode(CGBlendMode::PlusLighter);
        context.fillRect(CGRectMake(0, 0, width, height));
        context.restoreGState();
    }
    NSData pixels = context.bgraPixels();
    // The blur ran on the bitmap as stored, so the orientation must be handed on for the picture
    // to display the right way up.
    return UIImage::imageWithBGRAPixels(pixels.data(), width, height, bytesPerRow, image->scale(),
                                        image->imageOrientation());
}

std::shared_ptr<UIImage> grayscaleImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return nullptr;
    CGSize size = image->size();
    // The side lengths are in points and lose their fraction, so an image less than one point wide
    // or high gives null.
    const auto width = static_cast<size_t>(size.width);
    const auto height = static_cast<size_t>(size.height);
    if (width == 0 || height == 0) return nullptr;
    CGContext context(CGSizeMake(width, height), false, 1);
    // The stored bitmap as it lies: a bitmap is drawn for y upward.
    context.translateCTM(0, static_cast<CGFloat>(height));
    context.scaleCTM(1, -1);
    context.drawCGImage(CGRectMake(0, 0, width, height), *image);
    NSData pixels = context.bgraPixels();
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        uint8_t blue = pixels[i], green = pixels[i + 1], red = pixels[i + 2];
        // The weights add up to 1, so the result fits a byte. Red 200, green 100 and blue 50 give
        // 60 + 59 + 5.5, truncated to 124. The fourth byte, alpha, is left as it was.
        auto gray = static_cast<uint8_t>(0.3 * red + 0.59 * green + 0.11 * blue);
        pixels[i] = pixels[i + 1] = pixels[i + 2] = gray;
    }
    return UIImage::imageWithBGRAPixels(pixels.data(), width, height, width * 4, image->scale(),
                                        image->imageOrientation());
}

std::shared_ptr<UIImage> resourceImageNamed(const std::string& name) { return UIImage::imageNamed(name); }

}  // namespace KZLibraries
