#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIView.h"
#include "tests/support/ui/PixelReading.h"

// A screen the UI driver saved, read back in points at scale 2.
class SavedScreen {
public:
    explicit SavedScreen(const std::string& path) : image_(UIImage::imageWithContentsOfFile(path)) {
        if (image_) pixels_ = image_->bgraPixels();
    }
    bool loaded() const { return image_ && !pixels_.empty(); }
    Pixel at(CGPoint point) const { return at(point.x, point.y); }
    Pixel at(double x, double y) const { return pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)); }
    // In the picture's own pixels.
    Pixel pixel(int x, int y) const {
        return pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(x), static_cast<size_t>(y));
    }
    // The pixels of the rectangle (in points) that pass the test.
    template <class Test>
    int count(CGRect rect, Test&& test) const {
        int n = 0;
        for (int y = static_cast<int>(CGRectGetMinY(rect) * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y)
            for (int x = static_cast<int>(CGRectGetMinX(rect) * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x)
                n += test(pixel(x, y)) ? 1 : 0;
        return n;
    }

    // Where a view lies on the screen (its window's coordinates, which are the screen's here).
    static CGRect frameOf(const std::shared_ptr<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); }

private:
    std::shared_ptr<UIImage> image_;
    NSData pixels_;
};

inline bool isWhitePixel(const Pixel& p) { return p.red > 245 && p.green > 245 && p.blue > 245; }
inline bool isDarkTextPixel(const Pixel& p) { return p.red < 150 && p.green < 150 && p.blue < 150; }
// White enough for a picture's light background, which is not always pure white.
inline bool isNearWhitePixel(const Pixel& p) { return p.red > 235 && p.green > 235 && p.blue > 235; }
// Close to the colour given as 0xRRGGBB.
inline bool isColour(const Pixel& p, unsigned rgb, int tolerance = 12) {
    return std::abs(p.red - int((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(p.green - int((rgb >> 8) & 0xFF)) <= tolerance && std::abs(p.blue - int(rgb & 0xFF)) <= tolerance;
}
