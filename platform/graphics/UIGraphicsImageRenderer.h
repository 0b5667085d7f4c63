#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/CGGeometry.h"

class CGContext;
class UIImage;

// Draws a picture in an image context of its own, current while the actions run, and hands that
// context's bitmap over as the image: no copy of the pixels, as the phone's renderer makes it. For
// the common begin, draw, take the image, end; a context drawn into after its image was taken still
// copies (UIGraphicsGetImageFromCurrentImageContext).
class UIGraphicsImageRenderer {
public:
    // A scale of 0 means the screen's.
    UIGraphicsImageRenderer(CGSize size, bool opaque, CGFloat scale) : size_(size), opaque_(opaque), scale_(scale) {}

    // nullptr for an empty size, whose context never exists (the actions do not run).
    std::shared_ptr<UIImage> imageWithActions(const std::function<void(CGContext&)>& actions) const;

private:
    CGSize size_;
    bool opaque_ = false;
    CGFloat scale_ = 0;
};
