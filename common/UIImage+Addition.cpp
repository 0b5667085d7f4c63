/*
 * Looks up an image by name and turns it into a stretchable one, the shorter overloads passing -1
 * for each cap they leave open.
 */
#include "common/UIImage+Addition.h"

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "platform/graphics/UIImage.h"

namespace Addition {

std::shared_ptr<UIImage> resizeableImageNamed(const std::string& name, double top, double left, double bottom,
                                              double right) {
    auto image = KZLibraries::resourceImageNamed(name);
    if (!image) return nullptr;
    const double w = image->size().width;
    const double h = image->size().height;
    if (w <= 0 || h <= 0) return nullptr;

    const double capTop = top < 0 ? h / 2 : top;
    const double capLeft = left < 0 ? w / 2 : left;
    // Bottom and right are worked out after top and left, whose final values they depend on. For a
    // height of 40, top 30 and bottom 20 overlap, so bottom becomes 10; with both at -1 they are
    // 20 and 20.
    const double capBottom = (bottom < 0 || capTop + bottom > h) ? h - capTop : bottom;
    const double capRight = (right < 0 || capLeft + right > w) ? w - capLeft : right;
    return image->resizableImageWithCapInsets(UIEdgeInsetsMake(capTop, capLeft, capBottom, capRight));
}

std::shared_ptr<UIImage> resizeableImageNamed(const std::string& name, double top, double left) {
    return resizeableImageNamed(name, top, left, -1, -1);
}

std::shared_ptr<UIImage> resizeableImageNamed(const std::string& name) { return resizeableImageNamed(name, -1, -1, -1, -1); }

}  // namespace Addition
