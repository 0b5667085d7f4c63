/*
 * Builds colours as shared values that have no setters and reads their components back. The named
 * colours go through the white or red/green/blue factories, which clamp each channel to 0 to 1
 * before construction. A white level is stored in all three channels, so getRed needs no
 * conversion for it and getWhite can simply read the red one.
 */
#include "platform/graphics/UIColor.h"

#include <algorithm>

namespace {
CGFloat clampUnit(CGFloat v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

// Alpha is clamped here, so colorWithAlphaComponent and the factories can pass it on unchecked.
// The other three channels are stored as given, so a caller that constructs directly must clamp
// them first.
UIColor::UIColor(CGColorSpaceModel model, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha,
                 std::shared_ptr<UIImage> patternImage)
    : model_(model), red_(red), green_(green), blue_(blue), alpha_(clampUnit(alpha)),
      patternImage_(std::move(patternImage)) {}

std::shared_ptr<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    const CGFloat w = clampUnit(white);
    return std::make_shared<UIColor>(CGColorSpaceModel::Monochrome, w, w, w, alpha, nullptr);
}

std::shared_ptr<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return std::make_shared<UIColor>(CGColorSpaceModel::RGB, clampUnit(red), clampUnit(green), clampUnit(blue),
                                     alpha, nullptr);
}

// Bits above the low 24 are masked off. 0xFF8000 gives red 255/255 = 1, green 128/255, about
// 0.502, and blue 0.
std::shared_ptr<UIColor> UIColor::colorWithHex(uint32_t rgb, CGFloat alpha) {
    return colorWithRed(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithPatternImage(std::shared_ptr<UIImage> image) {
    return std::make_shared<UIColor>(CGColorSpaceModel::Pattern, 0, 0, 0, 1, std::move(image));
}

std::shared_ptr<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }
std::shared_ptr<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
std::shared_ptr<UIColor> UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3, 1); }
std::shared_ptr<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }
std::shared_ptr<UIColor> UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3, 1); }
std::shared_ptr<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
std::shared_ptr<UIColor> UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
std::shared_ptr<UIColor> UIColor::greenColor() { return colorWithRed(0, 1, 0, 1); }
std::shared_ptr<UIColor> UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
std::shared_ptr<UIColor> UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
std::shared_ptr<UIColor> UIColor::orangeColor() { return colorWithRed(1, 0.5, 0, 1); }

std::shared_ptr<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    return std::make_shared<UIColor>(model_, red_, green_, blue_, alpha, patternImage_);
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    if (model_ == CGColorSpaceModel::Pattern) return false;
    if (red) *red = red_;
    if (green) *green = green_;
    if (blue) *blue = blue_;
    if (alpha) *alpha = alpha_;
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    if (model_ != CGColorSpaceModel::Monochrome) return false;
    if (white) *white = red_;
    if (alpha) *alpha = alpha_;
    return true;
}

// The model counts and channels are compared exactly: blackColor() differs from colorWithRed(0, 0,
// 0, 1) though both hold the same numbers. Pattern images are equal only when they are the same
// object.
bool UIColor::isEqual(const UIColor& other) const {
    return model_ == other.model_ && red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ &&
           alpha_ == other.alpha_ && patternImage_ == other.patternImage_;
}
