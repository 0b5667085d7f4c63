#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/ui/PixelReading.h"

// A rendered page read in points, unpremultiplied: what the web view's and the page process's tests
// look at.
class PagePicture {
public:
    explicit PagePicture(const std::shared_ptr<UIImage>& image) : image_(image), pixels_(image->bgraPixels()) {}
    bool operator==(const PagePicture& other) const { return pixels_ == other.pixels_; }
    Pixel at(double x, double y) const {
        const double scale = image_->scale();
        Pixel p = pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(x * scale), static_cast<size_t>(y * scale));
        if (p.alpha > 0 && p.alpha < 255) {
            p.red = p.red * 255 / p.alpha;
            p.green = p.green * 255 / p.alpha;
            p.blue = p.blue * 255 / p.alpha;
        }
        return p;
    }
    // Pixels of the rectangle (in points) that pass the test.
    int count(CGRect rect, const std::function<bool(const Pixel&)>& test) const {
        const double scale = image_->scale();
        int n = 0;
        for (double y = CGRectGetMinY(rect); y < CGRectGetMaxY(rect); y += 1 / scale)
            for (double x = CGRectGetMinX(rect); x < CGRectGetMaxX(rect); x += 1 / scale) n += test(at(x, y)) ? 1 : 0;
        return n;
    }

private:
    std::shared_ptr<UIImage> image_;
    NSData pixels_;
};
