#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

class UIColor;

// Image helpers of the kit. Everything that draws a new picture draws into a transparent canvas at the
// screen's scale (scale 1 on the non-Retina iPhone and iPad modes, 320 × 480 and 768 × 1024 pixels).
// A nil image gives nil wherever a picture is returned.
namespace KZLibraries {

// A canvas of the size filled with the colour at the given alpha.
std::shared_ptr<UIImage> imageWithSolidColor(const std::shared_ptr<UIColor>& color, CGSize size, CGFloat alpha);
// The image's shape (by its alpha) painted in one flat colour, at the image's size.
std::shared_ptr<UIImage> imageWithColor(const std::shared_ptr<UIImage>& image, const std::shared_ptr<UIColor>& color);
// The whole image scaled to fit inside the size, aspect kept; the result has the fitted size.
std::shared_ptr<UIImage> imageFitInSize(const std::shared_ptr<UIImage>& image, CGSize size);
// The whole image scaled to cover the size, aspect kept; nothing is cropped.
std::shared_ptr<UIImage> imageFillInSize(const std::shared_ptr<UIImage>& image, CGSize size);
// The part of the image inside the rectangle; nil when the rectangle has no width or height.
std::shared_ptr<UIImage> imageInRect(const std::shared_ptr<UIImage>& image, CGRect rect);
// The image redrawn upright as the orientation says it is shown; Up gives the image itself.
std::shared_ptr<UIImage> rotate(const std::shared_ptr<UIImage>& image, UIImageOrientation orientation);
CGSize swapWidthAndHeight(CGSize size);
// Frosted glass: `iterations` box blurs of radius points (outside 0…100 counts as 50), then the tint
// (nil: white) added at alpha 0.25. Keeps the image's scale and orientation.
std::shared_ptr<UIImage> glassBlurWithRadius(const std::shared_ptr<UIImage>& image, CGFloat radius,
                                             unsigned iterations, std::shared_ptr<UIColor> tintColor);
// Each pixel's colour as 0.3 R + 0.59 G + 0.11 B; alpha kept, as are scale and orientation.
std::shared_ptr<UIImage> grayscaleImage(const std::shared_ptr<UIImage>& image);
// The application's image of that name; nil when there is none.
std::shared_ptr<UIImage> resourceImageNamed(const std::string& name);

}  // namespace KZLibraries
