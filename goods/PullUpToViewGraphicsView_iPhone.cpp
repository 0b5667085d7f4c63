/*
 * Lays out a footer once, in initWithFrame: a strip as wide as the screen holds a measured text in
 * its middle and a hairline on either side. The text's width decides where the lines begin and
 * end, so it is measured before they are made.
 */
#include "goods/PullUpToViewGraphicsView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/KZShowMoreViewClass.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

// The variable is unused by name; its initialiser registers the class when the program loads.
[[maybe_unused]] const bool registered =
    KZShowMoreViewClass::registerClass<PullUpToViewGraphicsView_iPhone>("PullUpToViewGraphicsView_iPhone");

constexpr CGFloat kStripHeight = 20;
// From the strip's top to the footer's bottom edge.
constexpr CGFloat kStripToBottom = 32;
constexpr CGFloat kLineInset = 10;
constexpr CGFloat kHairline = 0.5;

}  // namespace

void PullUpToViewGraphicsView_iPhone::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithHex(0xF6F6F6));

    // The footer is made before the scroll view gives it its size, so the strip keeps its distance
    // to the bottom and its place in the middle through autoresizing.
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    const CGRect b = bounds();
    // The position may be negative while the footer has no size yet: with a width of 0 on a screen
    // 320 wide, the strip starts at −160 and so is already centred.
    auto strip = make<UIView>(&UIView::initWithFrame,
                              CGRectMake((b.size.width - screenWidth) / 2, b.size.height - kStripToBottom,
                                         screenWidth, kStripHeight));
    strip->setBackgroundColor(UIColor::clearColor());
    strip->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin |
                               UIViewAutoresizingFlexibleRightMargin);
    addSubview(strip);

    const std::string text =
        NSBundle::mainBundle()->localizedStringForKey("ContinueToDragViewTheGraphicDetails", std::string());
    const auto font = StyleGuide_iPhone::summaryFontStyle();
    // Rounded up, since a label narrower than its text would cut it short.
    const CGFloat textWidth = std::ceil(sizeWithFont(text, font).width);
    const CGFloat left = std::ceil((screenWidth - textWidth) / 2);
    statusLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(left, 0, textWidth, kStripHeight));
    statusLabel_->setBackgroundColor(UIColor::clearColor());
    statusLabel_->setTextColor(UIColor::colorWithHex(0x747474));
    statusLabel_->setFont(font);
    statusLabel_->setTextAlignment(NSTextAlignment::Center);
    statusLabel_->setText(text);
    strip->addSubview(statusLabel_);

    // On a screen 320 wide a text of 121 starts at 100, so each line is 90 long: the left one runs
    // from 10 to 100, the right one from 221 to 311. A text wider than the screen makes left
    // negative, and the lines then get length 0 instead of a negative one.
    const CGFloat lineLength = std::max<CGFloat>(0, left - kLineInset);
    const CGFloat lineY = kStripHeight / 2;
    leftLine_ = make<UIView>(&UIView::initWithFrame, CGRectMake(kLineInset, lineY, lineLength, kHairline));
    rightLine_ = make<UIView>(&UIView::initWithFrame, CGRectMake(left + textWidth, lineY, lineLength, kHairline));
    for (const auto& line : {leftLine_, rightLine_}) {
        line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
        strip->addSubview(line);
    }
}
