/*
 * Holds the one main screen's size in points and its scale, and derives from them the pixel size
 * and the area below the status bar.
 */
#include "platform/uikit/UIScreen.h"

#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/UIApplication.h"

const std::shared_ptr<UIScreen>& UIScreen::mainScreen() {
    static const std::shared_ptr<UIScreen> screen = std::make_shared<UIScreen>();
    return screen;
}

void UIScreen::setScale(CGFloat scale) {
    // Zero and negative scales become 1, which keeps pixel sizes from collapsing.
    scale_ = scale > 0 ? scale : 1;
    UIGraphicsSetScreenScale(scale_);
}

CGRect UIScreen::applicationFrame() const {
    const CGFloat bar = UIApplication::sharedApplication()->statusBarFrame().size.height;
    return CGRectMake(bounds_.origin.x, bounds_.origin.y + bar, bounds_.size.width, bounds_.size.height - bar);
}

// At the defaults, 320 × 568 points at scale 2 give 640 × 1136 pixels.
CGSize UIScreen::currentModeSize() const { return CGSizeMake(bounds_.size.width * scale_, bounds_.size.height * scale_); }

void UIScreen::reset() {
    bounds_ = CGRectMake(0, 0, 320, 568);
    setScale(2);
}
