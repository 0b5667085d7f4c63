/*
 * Lays out one ticket as a card in a table row. initWithStyle builds the views once with empty
 * frames, setOrderInfo fills them from a record and keeps remarkHeight_, and layoutSubviews then
 * places them. The upper parts are measured from the top, the lower divider, button and stamp from
 * the bottom, so a longer remark only pushes the two groups apart. The row's height can be had
 * without a cell: cellHeightForOrderInfo measures the remark through the same helpers that
 * setOrderInfo uses.
 */
#include "stores/OrderTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "stores/QueueRecordText.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<OrderTableViewCell_iPhone>("OrderTableViewCell_iPhone");

constexpr CGFloat kCardInset = 8;
constexpr CGFloat kCardTopHeight = 31;
constexpr CGFloat kTextLeft = 16;
constexpr CGFloat kNameRightRoom = 115;
constexpr CGFloat kCaptionTop = 40;
constexpr CGFloat kValueTop = 63;
constexpr CGFloat kNumberTop = 55;
constexpr CGFloat kNumberIndent = 30;
constexpr CGFloat kValueHeight = 15;
constexpr CGFloat kRemarkGap = 8;
// The remark's height plus these gives the row's.
constexpr CGFloat kAboveRemark = 61;
constexpr CGFloat kBelowRemark = 78;
constexpr CGFloat kBottomLineAboveBottom = 55;
constexpr CGSize kCancelSize{80, 30};
constexpr CGFloat kCancelMargin = 16;
constexpr CGFloat kStampRight = 30;
constexpr CGFloat kStampBottom = 25;
constexpr double kHuge = 100000;

std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

std::shared_ptr<UILabel> makeLabel(const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& color) {
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

std::shared_ptr<KZLinyLabel> dashedLine() {
    auto line = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectZero);
    line->setBackgroundColor(UIColor::clearColor());
    line->setLinyMode(1);
    line->setLineWidth(0.5);
    line->setLineColor(StyleGuide_iPhone::highlightedDarkTextColor());
    line->setIsDashLine(true);
    line->setDashLengths({1, 1});
    return line;
}

// The star is put on only when there is a notice, and it is the character setOrderInfo paints red:
// "Bring card" becomes "*Bring card". No notice gives empty text, which the helpers below take as
// no remark.
std::string remarkText(const Value& orderInfo) {
    const std::string notice = textOf(orderInfo["notice"]);
    return notice.empty() ? std::string() : NSString::stringWithFormat("*%@", notice);
}

// Taken from the screen, as the height has to be known without a cell. The 32 is kTextLeft on both
// sides: a screen 320 wide gives 288.
CGFloat remarkWidth() { return UIScreen::mainScreen()->bounds().size.width - 32; }

CGFloat remarkHeightFor(const std::string& remark) {
    if (remark.empty()) return OrderTableViewCell_iPhone::kMinimumRemarkHeight;
    // Font and wrapping repeat what initWithStyle gives remarkLabel_. Change one side alone and
    // the measured lines no longer match the drawn ones.
    const CGSize size = KZLabel::textSizeWithText(remark, StyleGuide_iPhone::smallFontStyle(), {}, 0,
                                                  static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 0, 0, 0,
                                                  remarkWidth());
    return std::max<CGFloat>(size.height, OrderTableViewCell_iPhone::kMinimumRemarkHeight);
}

enum class CancelState { Offered, GivenBack, None };

CancelState cancelStateOf(const Value& orderInfo) {
    // 1, 2 and 3 share one answer and 7 has its own; a number not listed, such as 4, shows neither
    // button nor stamp.
    switch (orderInfo["state"].integerValue()) {
        case 1:
        case 2:
        case 3: return CancelState::Offered;
        case 7: return CancelState::GivenBack;
        default: return CancelState::None;
    }
}

}  // namespace

// A remark is measured and 61 + 78 is added, so one 40 high gives a row of 179. Without a remark
// nothing is measured and the fixed height is used.
CGFloat OrderTableViewCell_iPhone::cellHeightForOrderInfo(const Value& orderInfo) {
    const std::string remark = remarkText(orderInfo);
    if (remark.empty()) return kHeightWithoutRemark;
    return remarkHeightFor(remark) + kAboveRemark + kBelowRemark;
}

void OrderTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setBackgroundColor(UIColor::clearColor());
    const auto content = contentView();

    // Subviews added later lie above earlier ones, so the two card images go in first and the
    // stamp last.
    cardTopImageView_ = make<UIImageView>(&UIImageView::initWithImage, Addition::resizeableImageNamed("icon_queuing_order_bgup"));
    content->addSubview(cardTopImageView_);
    cardImageView_ = make<UIImageView>(&UIImageView::initWithImage, Addition::resizeableImageNamed("icon_queuing_order_bg"));
    content->addSubview(cardImageView_);

    nameLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectZero);
    nameLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    nameLabel_->setTextVerticalAlignment(1);
    nameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    nameLabel_->setNormalBackgroundColor(UIColor::clearColor());
    nameLabel_->setUserInteractionEnabled(false);
    content->addSubview(nameLabel_);
    stateIconView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_queuing_state_green"));
    content->addSubview(stateIconView_);
    stateLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::greenTextColor());
    stateLabel_->setTextAlignment(NSTextAlignment::Right);
    content->addSubview(stateLabel_);
    topLine_ = dashedLine();
    content->addSubview(topLine_);

    // The order is that of the columns: layoutSubviews puts waitLabel_ under the first caption,
    // nowWaitLabel_ under the second and numberLabel_ in the third column.
    const char* captions[] = {"FrontWaiting", "ExpectedWait", "NO."};
    for (int i = 0; i < 3; ++i) {
        captionLabels_[i] = makeLabel(StyleGuide_iPhone::smallFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
        captionLabels_[i]->setText(NSLocalizedString(captions[i]));
        content->addSubview(captionLabels_[i]);
    }
    waitLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::redTextColor());
    content->addSubview(waitLabel_);
    nowWaitLabel_ = makeLabel(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::darkTextColor());
    content->addSubview(nowWaitLabel_);
    numberLabel_ = makeLabel(StyleGuide_iPhone::bigTitleFontStyle(), StyleGuide_iPhone::darkTextColor());
    numberLabel_->setAdjustsFontSizeToFitWidth(true);
    numberLabel_->setMinimumScaleFactor(0.5);
    content->addSubview(numberLabel_);

    remarkLabel_ = make<KZLabel>(&KZLabel::initWithFrame, CGRectZero);
    remarkLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    remarkLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    remarkLabel_->setNormalBackgroundColor(UIColor::clearColor());
    remarkLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    remarkLabel_->setUserInteractionEnabled(false);
    content->addSubview(remarkLabel_);
    bottomLine_ = dashedLine();
    content->addSubview(bottomLine_);

    // No target is added here. The list adds one when it finds allTargets empty, so a target set
    // here would keep its handler from being attached.
    cancelButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    cancelButton_->setTitle(NSLocalizedString("CancelQueue"), UIControlStateNormal);
    cancelButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    cancelButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    cancelButton_->setTitleColor(StyleGuide_iPhone::highlightedRedTextColor(), UIControlStateHighlighted);
    cancelButton_->setTitleColor(StyleGuide_iPhone::disableBackgroundColor(), UIControlStateDisabled);
    cancelButton_->layer()->setCornerRadius(3);
    cancelButton_->layer()->setBorderWidth(0.5);
    cancelButton_->setExclusiveTouch(true);
    content->addSubview(cancelButton_);

    stampImageView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_queuing_order_cancel"));
    stampImageView_->setHidden(true);
    content->addSubview(stampImageView_);
}

void OrderTableViewCell_iPhone::setOrderInfo(const Value& orderInfo) {
    // What follows depends on the record alone, so an equal one is skipped. Anything new that the
    // labels come to depend on has to enter this comparison.
    if (orderInfo == orderInfo_) return;
    // The copy keeps later changes to the caller's record out of the comparison above. Anything
    // but a dictionary becomes an empty one, and the lookups below then yield empty text.
    orderInfo_ = orderInfo.isDictionary() ? orderInfo.copy() : Value::dictionary();

    const std::string name = textOf(orderInfo_["name"]);
    nameLabel_->setText(name);
    nameLabel_->setOtherTextColorInRanges(QueueRecordText::branchColorRanges(name));
    stateLabel_->setText(textOf(orderInfo_["sname"]));
    waitLabel_->setText(NSString::stringWithFormat("%ld%@", QueueRecordText::waitingTablesOfRow(orderInfo_), NSLocalizedString("Desk")));
    // Only empty text turns into dashes; a nowwait of 0 is shown as "0".
    const std::string nowWait = textOf(orderInfo_["nowwait"]);
    nowWaitLabel_->setText(nowWait.empty() ? "--" : nowWait);
    numberLabel_->setText(textOf(orderInfo_["num"]));

    const std::string remark = remarkText(orderInfo_);
    remarkLabel_->setText(remark);
    // Start 0, length 1 is the star. An empty remark gets an empty list, since that range would
    // lie outside the text; this also clears what a reused cell had.
    remarkLabel_->setOtherTextColorInRanges(
        remark.empty() ? std::vector<KZLabelColorInRange>{}
                       : std::vector<KZLabelColorInRange>{{StyleGuide_iPhone::redTextColor(), NSMakeRange(0, 1)}});
    remarkHeight_ = remarkHeightFor(remark);

    // Cells are reused, so each case sets both hidden flags, or the last ticket's stamp could
    // stay. The border colour is set by hand because a layer does not follow the button's state as
    // its title colours do. None leaves border and enabled state alone, as the button is not seen.
    switch (cancelStateOf(orderInfo_)) {
        case CancelState::Offered:
            cancelButton_->setHidden(false);
            cancelButton_->setEnabled(true);
            cancelButton_->layer()->setBorderColor(StyleGuide_iPhone::redTextColor());
            stampImageView_->setHidden(true);
            break;
        case CancelState::GivenBack:
            cancelButton_->setHidden(false);
            cancelButton_->setEnabled(false);
            cancelButton_->layer()->setBorderColor(StyleGuide_iPhone::disableBackgroundColor());
            stampImageView_->setHidden(false);
            break;
        case CancelState::None:
            cancelButton_->setHidden(true);
            stampImageView_->setHidden(true);
            break;
    }
    setNeedsLayout();
}

void OrderTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGRect b = contentView()->bounds();
    const CGFloat w = b.size.width;
    const CGFloat h = b.size.height;

    cardTopImageView_->setFrame(CGRectMake(kCardInset, 0, w - 2 * kCardInset, kCardTopHeight));
    // The card ends 8 above the row's end: a height of 179 gives 179 - 8 - 31 = 140. Below 39 the
    // result would be negative, so it stops at 0.
    cardImageView_->setFrame(CGRectMake(kCardInset, kCardTopHeight, w - 2 * kCardInset, std::max<CGFloat>(h - kCardInset - kCardTopHeight, 0)));

    // A line of the face is a little higher than the row's 15 points: centred on them.
    nameLabel_->setFrame(CGRectMake(kTextLeft, 6, std::max<CGFloat>(w - kNameRightRoom, 0), 19));
    const CGSize icon = stateIconView_->image() ? stateIconView_->image()->size() : CGSizeMake(12, 12);
    // Rounded up so that a fraction of a point does not cut the text. With an icon 12 wide the cap
    // is 115 - 16 - 12 - 4 = 83. In a width of 320, a text 35.2 wide takes 36, starts at 268 and
    // has its icon at 252.
    const CGFloat stateWidth = std::min<CGFloat>(std::ceil(sizeWithFont(stateLabel_->text(), stateLabel_->font()).width),
                                                 kNameRightRoom - kTextLeft - icon.width - 4);
    stateLabel_->setFrame(CGRectMake(w - kTextLeft - stateWidth, 8, stateWidth, 15));
    stateIconView_->setFrame(CGRectMake(w - kTextLeft - stateWidth - 4 - icon.width, 8 + (15 - icon.height) / 2, icon.width, icon.height));
    topLine_->setFrame(CGRectMake(kCardInset, kCardTopHeight, w - 2 * kCardInset, 1));

    // Whole points for each column: 320 gives 288 / 3 = 96 and columns at 16, 112 and 208; 375
    // gives 114, and the odd point left over stays at the right.
    const CGFloat column = std::floor((w - 32) / 3);
    for (int i = 0; i < 3; ++i) captionLabels_[i]->setFrame(CGRectMake(kTextLeft + column * i, kCaptionTop, column, kValueHeight));
    waitLabel_->setFrame(CGRectMake(kTextLeft, kValueTop, column, kValueHeight));
    nowWaitLabel_->setFrame(CGRectMake(kTextLeft + column, kValueTop, column, kValueHeight));
    numberLabel_->setFrame(CGRectMake(kTextLeft + 2 * column + kNumberIndent, kNumberTop, std::max<CGFloat>(column - kNumberIndent, 0), 24));

    const CGFloat remarkTop = kValueTop + kValueHeight + kRemarkGap;
    // Width and height are the pair the remark was measured with; taking the width from the
    // content view instead could wrap the text into more lines than remarkHeight_ holds.
    remarkLabel_->setFrame(CGRectMake(kTextLeft, remarkTop, remarkWidth(), remarkHeight_));
    bottomLine_->setFrame(CGRectMake(kCardInset, h - kBottomLineAboveBottom, w - 2 * kCardInset, 1));
    cancelButton_->setFrame(CGRectMake(w - kCancelMargin - kCancelSize.width, h - kCancelMargin - kCancelSize.height,
                                       kCancelSize.width, kCancelSize.height));
    // Without an image 60 by 60 is assumed. At 320 by 179 that puts the stamp at 230, 94, across
    // the divider at 124 and partly over the button, which starts at 224, 133.
    const CGSize stamp = stampImageView_->image() ? stampImageView_->image()->size() : CGSizeMake(60, 60);
    stampImageView_->setFrame(CGRectMake(w - kStampRight - stamp.width, h - kStampBottom - stamp.height, stamp.width, stamp.height));
}
