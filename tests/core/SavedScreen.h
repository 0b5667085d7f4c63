#pragma once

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
    Pixel at(double x, double y) const {
        return pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(x * 2), static_cast<size_t>(y * 2));
    }
    // The pixels of the rectangle (in points) that pass the test.
    template <class Test>
    int count(CGRect rect, Test&& test) const {
        int n = 0;
        for (int y = static_cast<int>(CGRectGetMinY(rect) * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y)
            for (int x = static_cast<int>(CGRectGetMinX(rect) * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x)
                n += test(pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(x), static_cast<size_t>(y))) ? 1 : 0;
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
