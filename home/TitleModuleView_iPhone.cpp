/*
 * Lays out a title bar with a label, a More button and an optional accessory view. initWithFrame
 * creates the label and the button; setModuleInfo only stores the data and asks for layout, and
 * layoutSubviews then calls loadModuleData, which sets the text, shows or hides the button and
 * computes the frames. The link is read from the data source both there and on a tap, so the
 * button's visibility and its action follow the same rule. The widths reserved for the button must
 * match in initWithFrame and loadModuleData.
 */
#include "home/TitleModuleView_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "home/ModuleLink.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

using KZLibraries::height;
using KZLibraries::right;
using KZLibraries::width;

namespace {

constexpr CGFloat kSideMargin = 8;
constexpr CGFloat kMoreWidth = 50;
// The More button's right edge stands off the view's by this much.
constexpr CGFloat kMoreRightMargin = 8;
constexpr CGFloat kMoreTitleRightInset = 15;
// The arrow's width: the image sits at the button's right end.
constexpr CGFloat kMoreArrowWidth = 10;
constexpr CGFloat kTitleMeasureHeight = 20;
constexpr CGFloat kMoreTitleMinimumScale = 0.75;

std::string moduleTitle(const Value& data) { return data["module_title"].stringValue(); }

// Anything but a string, such as a missing key or a number, reads as no link: the button is hidden
// and a tap does nothing.
std::string moreLink(const Value& data) {
    const Value link = data["more_link"];
    return link.isString() ? link.stringValue() : std::string();
}

}  // namespace

void TitleModuleView_iPhone::initWithFrame(CGRect frame) {
    ModuleView_iPhone::initWithFrame(frame);
    // Font and colour are kept in fields and reach the label during layout, so a caller who
    // changes them later needs a layout pass to see the effect.
    textFont_ = StyleGuide_iPhone::normalFontStyle();
    textColor_ = StyleGuide_iPhone::darkTextColor();
    setBackgroundColor(UIColor::whiteColor());

    const CGFloat w = frame.size.width;
    const CGFloat h = frame.size.height;
    // The three margins are the one on the left, the gap before More and the one on the right. At
    // a width of 320 the label is 320 - 50 - 24 = 246 wide and ends at 254, and the button starts
    // at 262.
    titleLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                CGRectMake(kSideMargin, 0, w - kMoreWidth - 3 * kSideMargin, h));
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Left);
    titleLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(titleLabel_);

    moreButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    moreButton_->setFrame(CGRectMake(w - kMoreWidth - kMoreRightMargin, 0, kMoreWidth, h));
    moreButton_->setBackgroundColor(UIColor::clearColor());
    moreButton_->setImage(UIImage::imageNamed("icon_extension"), UIControlStateNormal);
    moreButton_->setTitle(NSLocalizedString("More"), UIControlStateNormal);
    moreButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    // The room beside the arrow fits two wide characters; a longer word is drawn a little smaller
    // rather than cut.
    moreButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    moreButton_->titleLabel()->setMinimumScaleFactor(kMoreTitleMinimumScale);
    moreButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateNormal);
    moreButton_->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    moreButton_->setTitleEdgeInsets(UIEdgeInsets{0, 0, 0, kMoreTitleRightInset});
    // The left inset of 50 - 10 = 40 leaves the last 10 points of the button for the arrow.
    moreButton_->setImageEdgeInsets(UIEdgeInsets{0, kMoreWidth - kMoreArrowWidth, 0, 0});
    // Laid from the left, the arrow takes its inset place at the right end and the word stays clear of it.
    moreButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    moreButton_->setExclusiveTouch(true);
    // Stays hidden until loadModuleData finds a link.
    moreButton_->setHidden(true);
    // The left margin takes up any change in width, so the button keeps its distance from the
    // right edge.
    moreButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // The button is owned by this view, so its action holds the view weakly to avoid a cycle.
    const std::weak_ptr<TitleModuleView_iPhone> weakSelf = sharedAs<TitleModuleView_iPhone>();
    moreButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->moreButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    addSubview(moreButton_);
}

void TitleModuleView_iPhone::setModuleInfo(const Value& moduleInfo) {
    ModuleView_iPhone::setModuleInfo(moduleInfo);
    const Value data = this->moduleInfo()["data"];
    // Data that is not a dictionary is replaced by an empty one, so nothing of the previous record
    // remains.
    setDataSource(data.isDictionary() ? data.mutableCopy() : Value::mutableDictionary());
    setNeedsLayout();
}

void TitleModuleView_iPhone::layoutSubviews() {
    ModuleView_iPhone::layoutSubviews();
    if (!dataSource()) return;
    loadModuleData();
    titleLabel_->setTextColor(textColor_);
    titleLabel_->setFont(textFont_);
}

void TitleModuleView_iPhone::setAccessoryView(std::shared_ptr<UIView> accessoryView) {
    if (accessoryView == accessoryView_) return;
    // Only the old view is taken out here; loadModuleData adds the new one once its frame is
    // known.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(accessoryView);
    setNeedsLayout();
}

void TitleModuleView_iPhone::loadModuleData() {
    const Value& data = dataSource();
    titleLabel_->setText(moduleTitle(data));
    const bool showsMore = !moreLink(data).empty();
    moreButton_->setHidden(!showsMore);

    const CGFloat w = width(*this);
    const CGFloat h = height(*this);
    if (!accessoryView_) {
        // At a width of 320 the label gets 246 beside the More button and 304 without it.
        const CGFloat labelWidth = showsMore ? w - kMoreWidth - 3 * kSideMargin : w - 2 * kSideMargin;
        titleLabel_->setFrame(CGRectMake(kSideMargin, 0, labelWidth, h));
        return;
    }

    CGRect accessory = accessoryView_->frame();
    // The accessory is cut to 200 wide and to the bar's height. The reduced size is written back
    // to its frame below, so later passes start from it.
    accessory.size.width = std::min(accessory.size.width, kAccessoryMaxWidth);
    accessory.size.height = std::min(accessory.size.height, h);
    // Rounded up, since a label a fraction narrower than its text would truncate it.
    const CGFloat titleWidth = std::ceil(sizeWithFont(titleLabel_->text(), titleLabel_->font(),
                                                      CGSizeMake(w - 2 * kSideMargin, kTitleMeasureHeight),
                                                      titleLabel_->lineBreakMode())
                                             .width);
    // Room kept at the right end: 50 + 16 = 66 with the More button, which covers the button and a
    // margin on each side of it, or a single margin of 8 without it.
    const CGFloat rightRoom = showsMore ? width(*moreButton_) + 2 * kSideMargin : kSideMargin;
    accessory.origin.y = (h - accessory.size.height) / 2;
    CGRect label = CGRectMake(kSideMargin, 0, 0, h);
    switch (accessoryPosition_) {
    case kAccessoryBeforeMore:
        // The label is as wide as its text but leaves room for the rest. At 320 with More and an
        // accessory of 60 the limit is 320 - 16 - 60 - 66 = 178, so the label ends by 186 and the
        // accessory starts at 320 - 66 - 60 = 194.
        label.size.width = std::min(w - 2 * kSideMargin - accessory.size.width - rightRoom, titleWidth);
        accessory.origin.x = w - rightRoom - accessory.size.width;
        break;
    case kAccessoryAfterTitle:
        label.size.width = std::min(w - 2 * kSideMargin - accessory.size.width - rightRoom, titleWidth);
        // The accessory follows the label's actual end: a text 100 wide ends at 108 and puts the
        // accessory at 116.
        accessory.origin.x = CGRectGetMaxX(label) + kSideMargin;
        break;
    // Covers kAccessoryBeforeTitle and any unknown position. The label takes all the room left
    // rather than the width of its text: after an accessory of 60 it starts at 76 and is 178 wide
    // with More showing.
    default:
        accessory.origin.x = kSideMargin;
        label.origin.x = CGRectGetMaxX(accessory) + kSideMargin;
        label.size.width = w - CGRectGetMaxX(accessory) - kSideMargin - rightRoom;
        break;
    }
    titleLabel_->setFrame(label);
    accessoryView_->setFrame(accessory);
    // Layout runs many times, so the accessory is added only when it is not already a child of
    // this view.
    if (accessoryView_->superview().get() != this) addSubview(accessoryView_);
}

void TitleModuleView_iPhone::moreButtonAction(UIControl& /*sender*/) {
    // Read at the time of the tap, so a view given a new record opens the new link.
    const std::string link = moreLink(dataSource());
    if (link.empty()) return;
    ModuleLink::openLink(ModuleLink::linkWithText(link));
}

double TitleModuleView_iPhone::moduleHeightForData(const Value& /*moduleInfo*/, NSUInteger /*rowIndex*/) {
    return kHeight;
}
