#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIImage;

// The phone's colour spaces as it numbers them; a pattern colour paints a tiled image.
enum class CGColorSpaceModel : int { Monochrome = 0, RGB = 1, Pattern = 6 };

// An immutable colour: a white level, red/green/blue, or a pattern image, each with an alpha.
class UIColor {
public:
    static std::shared_ptr<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
    static std::shared_ptr<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    // 0xRRGGBB, each byte over 255: the form in which the app writes most of its fixed colours.
    static std::shared_ptr<UIColor> colorWithHex(uint32_t rgb, CGFloat alpha = 1);
    static std::shared_ptr<UIColor> colorWithPatternImage(std::shared_ptr<UIImage> image);

    static std::shared_ptr<UIColor> clearColor();       // white 0, alpha 0
    static std::shared_ptr<UIColor> blackColor();       // white 0
    static std::shared_ptr<UIColor> darkGrayColor();    // white 1/3
    static std::shared_ptr<UIColor> grayColor();        // white 0.5
    static std::shared_ptr<UIColor> lightGrayColor();   // white 2/3
    static std::shared_ptr<UIColor> whiteColor();       // white 1
    static std::shared_ptr<UIColor> redColor();
    static std::shared_ptr<UIColor> greenColor();
    static std::shared_ptr<UIColor> blueColor();
    static std::shared_ptr<UIColor> yellowColor();
    static std::shared_ptr<UIColor> orangeColor();      // 1, 0.5, 0

    // The same colour with another alpha (a pattern keeps its image).
    std::shared_ptr<UIColor> colorWithAlphaComponent(CGFloat alpha) const;

    // NO for a pattern colour; a white level answers as equal red, green and blue.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // YES only for a white-level colour.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;

    CGColorSpaceModel colorSpaceModel() const { return model_; }
    CGFloat alpha() const { return alpha_; }
    const std::shared_ptr<UIImage>& patternImage() const { return patternImage_; }
    bool isEqual(const UIColor& other) const;

    // For the factories above (and make_shared).
    UIColor(CGColorSpaceModel model, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha,
            std::shared_ptr<UIImage> patternImage);

private:
    CGColorSpaceModel model_ = CGColorSpaceModel::RGB;
    CGFloat red_ = 0;
    CGFloat green_ = 0;
    CGFloat blue_ = 0;
    CGFloat alpha_ = 1;
    std::shared_ptr<UIImage> patternImage_;
};
