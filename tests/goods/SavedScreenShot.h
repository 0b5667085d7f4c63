#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/ui/PixelReading.h"

// A screen saved by the UI driver, read back in points (at scale 2) to judge what it shows.
class SavedScreenShot {
public:
    explicit SavedScreenShot(const std::string& path) : image_(UIImage::imageWithContentsOfFile(path)) {
        if (image_) pixels_ = image_->bgraPixels();
    }
    bool loaded() const { return image_ && !pixels_.empty(); }
    Pixel at(CGPoint point) const { return pixel(static_cast<int>(point.x * 2), static_cast<int>(point.y * 2)); }
    Pixel at(double x, double y) const { return at(CGPointMake(x, y)); }
    Pixel pixel(int x, int y) const {
        return pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(x), static_cast<size_t>(y));
    }
    // How many pixels of the rectangle (in points) pass the test.
    template <class Test>
    int count(CGRect rect, Test&& test) const {
        int n = 0;
        for (int y = static_cast<int>(CGRectGetMinY(rect) * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y)
            for (int x = static_cast<int>(CGRectGetMinX(rect) * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x)
                n += test(pixel(x, y)) ? 1 : 0;
        return n;
    }

private:
    std::shared_ptr<UIImage> image_;
    NSData pixels_;
};

inline bool isNearWhitePixel(const Pixel& p) { return p.red > 235 && p.green > 235 && p.blue > 235; }
// Close to the colour given as 0xRRGGBB.
inline bool isColour(const Pixel& p, unsigned rgb, int tolerance = 12) {
    return std::abs(p.red - int((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(p.green - int((rgb >> 8) & 0xFF)) <= tolerance && std::abs(p.blue - int(rgb & 0xFF)) <= tolerance;
}
