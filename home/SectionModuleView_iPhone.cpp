/*
 * Draws a heading: a centred title with a dotted line on either side and a hairline along the top
 * and bottom edges. The subviews are created once with provisional sizes. A new record only stores
 * its data and asks for layout; the layout pass then sets the text, measures it and fits the lines
 * around it. Font and colour changes are also just stored, so they show at the next layout.
 */
#include "home/SectionModuleView_iPhone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

using KZLibraries::height;
using KZLibraries::left;
using KZLibraries::right;
using KZLibraries::width;

namespace {

constexpr CGFloat kInitialLabelWidth = 80;
constexpr CGFloat kLineLeft = 8;
// The dotted lines stop this far before the title, and start this far after it.
constexpr CGFloat kLineGapBefore = 12;
constexpr CGFloat kLineGapAfter = 12;
// Also the width of the dot image's right cap in dottedLine.
constexpr CGFloat kLineHeight = 3;
constexpr CGFloat kHairline = 0.5;
// The title leaves this much of the screen's width to the lines.
constexpr CGFloat kTitleRoom = 100;

// The line is placed at the top left; the caller moves it and chooses how it resizes.
std::shared_ptr<UIImageView> hairline(CGFloat width) {
    auto line = make<UIImageView>(&UIImageView::initWithImage,
                                  KZLibraries::imageWithSolidColor(UIColor::colorWithWhite(0.95, 1), CGSizeMake(width, kHairline), 1));
    line->setFrame(CGRectMake(0, 0, width, kHairline));
    return line;
}

// The right 3 points of the image are a fixed cap and the rest repeats to fill the width. Without
// the image this still returns a view, so callers can set frames without a check.
std::shared_ptr<UIImageView> dottedLine() {
    const auto dots = UIImage::imageNamed("image_line_dot");
    return make<UIImageView>(&UIImageView::initWithImage,
                             dots ? dots->resizableImageWithCapInsets(UIEdgeInsets{0, 0, 0, kLineHeight}) : nullptr);
}

}  // namespace

void SectionModuleView_iPhone::initWithFrame(CGRect frame) {
    ModuleView_iPhone::initWithFrame(frame);
    textFont_ = StyleGuide_iPhone::summaryFontStyle();
    textColor_ = StyleGuide_iPhone::darkTextColor();
    const CGFloat w = frame.size.width;
    const CGFloat h = frame.size.height;

    // In a frame 320 wide the title spans 120 to 200. The lines then get 120 - 8 - 12 = 100 points
    // each, the left from 8 to 108 and the right from 212 to 312.
    titleLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake((w - kInitialLabelWidth) / 2, 0, kInitialLabelWidth, h));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setFont(textFont_);
    titleLabel_->setTextColor(textColor_);
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    addSubview(titleLabel_);

    // A frame too narrow for title and gaps would give a negative width, so it stops at 0.
    const CGFloat lineWidth = std::max<CGFloat>(left(*titleLabel_) - kLineLeft - kLineGapBefore, 0);
    leftImageView_ = dottedLine();
    leftImageView_->setFrame(CGRectMake(kLineLeft, (h - kLineHeight) / 2, lineWidth, kLineHeight));
    addSubview(leftImageView_);
    rightImageView_ = dottedLine();
    // The frame is set before the rotation, because a view's frame is not reliable once it has a
    // transform other than identity.
    rightImageView_->setFrame(CGRectMake(right(*titleLabel_) + kLineGapAfter, (h - kLineHeight) / 2, lineWidth, kLineHeight));
    // Mirrored, so the dots thin out toward the title on both sides.
    rightImageView_->setTransform(CGAffineTransformMakeRotation(std::numbers::pi));
    addSubview(rightImageView_);

    auto top = hairline(w);
    top->setContentMode(UIViewContentMode::Top);
    top->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(top);
    auto bottom = hairline(w);
    KZLibraries::setTop(*bottom, h - kHairline);
    bottom->setContentMode(UIViewContentMode::Bottom);
    // The flexible top margin holds this line at the bottom edge when the height changes; the top
    // one needs only the flexible width.
    bottom->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    addSubview(bottom);
}

void SectionModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ModuleView_iPhone::setModuleInfo(moduleInfo);
    const Value data = this->moduleInfo()["data"];
    // A record without a dictionary under "data" gets an empty one, so the data source is still
    // set and layout goes on to replace the previous title.
    setDataSource(data.isDictionary() ? data.mutableCopy() : Value::mutableDictionary());
    // The labels are not touched here, so without this request the old title would stay until
    // something else caused a layout.
    setNeedsLayout();
}

void SectionModuleView_iPhone::layoutSubviews() {
    ModuleView_iPhone::layoutSubviews();
    // Without a data source the provisional frames from initWithFrame stay.
    if (!dataSource()) return;
    loadModuleData();
    titleLabel_->setTextColor(textColor_);
    // Applied at each layout, which is how a font from setTextFont reaches the label. Measuring
    // uses textFont_ directly, so it does not depend on this order.
    titleLabel_->setFont(textFont_);
}

void SectionModuleView_iPhone::loadModuleData() {
    const std::string title = dataSource()["module_title"].stringValue();
    titleLabel_->setText(title);
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    // The limit comes from the screen, while the centring below uses this view's own width.
    const CGFloat labelWidth = std::min(sizeWithFont(title, textFont_).width, screenWidth - kTitleRoom);
    CGRect label = titleLabel_->frame();
    label.size.width = labelWidth;
    label.origin.x = (width(*this) - labelWidth) / 2;
    titleLabel_->setFrame(label);

    // With view and screen 375 wide, a title 95 wide starts at 140 and leaves lines of 120. A
    // title 400 wide is cut to 275, starts at 50 and still leaves lines of 30.
    const CGFloat lineWidth = std::max<CGFloat>(label.origin.x - kLineLeft - kLineGapBefore, 0);
    // The mirrored line is resized through its bounds and centre, which its turn leaves alone.
    CGRect leftLine = leftImageView_->frame();
    leftLine.size.width = lineWidth;
    leftImageView_->setFrame(leftLine);
    rightImageView_->setBounds(CGRectMake(0, 0, lineWidth, kLineHeight));
    // The centre is half a line beyond the gap: for the title 95 wide, 235 + 12 + 60 = 307. The
    // line then ends at 367, 8 from the edge like its twin.
    rightImageView_->setCenter(CGPointMake(CGRectGetMaxX(label) + kLineGapAfter + lineWidth / 2, height(*this) / 2));
}

// The height is the same for every record, as the title has a single fixed band.
double SectionModuleView_iPhone::moduleHeightForData(const Value& /*moduleInfo*/, NSUInteger /*rowIndex*/) {
    return kHeight;
}
