/*
 * Shows one refund step in three labels and, on request, a withdraw button. The row index is
 * compared with the number of steps reached to choose the colours and the button's visibility, so
 * each of the two setters repaints and asks for layout. setDataSource() turns a tagged telephone
 * number into a link and fits the explanation's height; the next layout pass then moves the button
 * below it. A tap on the link leads to an alert, and the alert's answer to dialling. The labels
 * are made in initWithStyle(), which has to run before any setter.
 */
#include "coupons/RefundDetailTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/CouponTelephone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/foundation/NSBundle.h"

namespace {

// Registers the class during static initialisation; the constant is there only to run the call and
// is never read.
[[maybe_unused]] const bool registered =
    Class::registerClass<RefundDetailTableViewCell_iPhone>("RefundDetailTableViewCell_iPhone");

// Compared byte for byte: a tag with other quotes, capitals or a further attribute is not found,
// and the explanation then shows as plain text.
const std::string kOpeningTag = "<font color=\"red\">";
const std::string kClosingTag = "</font>";

// The flexible width lets a label widen with its row, while the flexible bottom margin keeps its
// top in place when the row grows.
std::shared_ptr<KZLabel> makeLabel(CGRect frame, const std::shared_ptr<UIFont>& font) {
    auto label = make<KZLabel>(&UIView::initWithFrame, frame);
    label->setNormalBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextAlignment(NSTextAlignment::Left);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    return label;
}

}  // namespace

void RefundDetailTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);

    const auto content = contentView();
    const double w = content->bounds().size.width;
    // Two halves and the left inset of 50 fill the width exactly. At 320 points a half is 135, the
    // name runs from 50 to 185 and the time from 185 to 320.
    const double half = w / 2 - 25;
    refundNameLabel_ = makeLabel(CGRectMake(kLeftInset, kNameTop, half, kLineHeight), StyleGuide_iPhone::normalFontStyle());
    content->addSubview(refundNameLabel_);
    refundCompletionTimeLabel_ = makeLabel(CGRectMake(kLeftInset + half, kNameTop, half, kLineHeight),
                                           StyleGuide_iPhone::summaryFontStyle());
    refundCompletionTimeLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    content->addSubview(refundCompletionTimeLabel_);
    // Starts at 14 + 20 + 16 = 50 points. The width less 65 leaves the 50 point inset on the left
    // and 15 points on the right.
    refundDescriptionLabel_ = makeLabel(CGRectMake(kLeftInset, kNameTop + kLineHeight + kDescriptionGap, w - 65, kLineHeight),
                                        StyleGuide_iPhone::summaryFontStyle());
    // The screen measures the row height with the same wrapping mode, so the two have to change
    // together.
    refundDescriptionLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    content->addSubview(refundDescriptionLabel_);
    applyColours();
}

void RefundDetailTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    // The button's place depends on the content width and the explanation's bottom edge, and both
    // may have changed since the last pass.
    placeCancelButton();
}

// Finds the first tagged number and replaces each tag by a blank. An explanation Call<font
// color="red">400</font>now becomes "Call 400 now" with the range starting at 5, 3 long. Tags
// after the first pair stay in the text.
RefundDetailTableViewCell_iPhone::MarkedText RefundDetailTableViewCell_iPhone::markedText(const std::string& description) {
    MarkedText marked{description, std::nullopt, {}};
    const auto opening = description.find(kOpeningTag);
    if (opening == std::string::npos) return marked;
    // Searching from behind the opening tag skips a stray closing tag in front of it and keeps the
    // length computed below from going negative.
    const auto closing = description.find(kClosingTag, opening + kOpeningTag.size());
    // Only a closing tag after the opening one marks a number; anything else is shown as it came.
    if (closing == std::string::npos) return marked;
    const std::string before = description.substr(0, opening);
    const std::string number = description.substr(opening + kOpeningTag.size(), closing - opening - kOpeningTag.size());
    const std::string after = description.substr(closing + kClosingTag.size());
    marked.text = before + " " + number + " " + after;
    // find() counts bytes but the range counts UTF-16 units, so the start is measured from the
    // text before the tag: two Chinese characters are six bytes there but two units. The 1 is the
    // blank put in for the opening tag.
    marked.numberRange = NSMakeRange(NSString::length(before) + 1, NSString::length(number));
    // Only the number handed to the link is trimmed; the range still covers the marked text as it
    // came, blanks included.
    marked.number = KZLibraries::trim(number);
    return marked;
}

void RefundDetailTableViewCell_iPhone::setDataSource(const Value& dataSource) {
    // An empty stored record never counts as equal, so the first call always fills the labels,
    // even when it brings an empty record.
    if (dataSource_ && dataSource == dataSource_) return;
    dataSource_ = dataSource.copy();
    refundNameLabel_->setText(CouponRecord::textOf(dataSource_["name"]));
    refundCompletionTimeLabel_->setText(CouponRecord::textOf(dataSource_["time"]));

    const MarkedText marked = markedText(CouponRecord::textOf(dataSource_["desc"]));
    // Both lists stay empty without a marked number and are still handed to the label below, which
    // clears the link and colour a reused row had before.
    std::vector<KZLabelUnderLineInfo> links;
    std::vector<KZLabelColorInRange> colours;
    if (marked.numberRange) {
        colours.push_back(KZLabelColorInRange{StyleGuide_iPhone::redTextColor(), *marked.numberRange});
        KZLabelUnderLineInfo link;
        link.range = marked.numberRange;
        link.color = StyleGuide_iPhone::redTextColor();
        link.selectedcolor = StyleGuide_iPhone::highlightedRedTextColor();
        link.style = 1;
        // This value comes back in underLineDidPressWithLinkInfo() and is the number offered for
        // calling.
        link.linkinfo = Value(marked.number);
        links.push_back(std::move(link));
        refundDescriptionLabel_->setDelegate(std::weak_ptr<KZLabelDelegate>(sharedAs<RefundDetailTableViewCell_iPhone>()));
    }
    // The ranges count in marked.text, not in the raw description, so text and ranges have to come
    // from the same MarkedText.
    refundDescriptionLabel_->setText(marked.text);
    refundDescriptionLabel_->setOtherTextColorInRanges(std::move(colours));
    refundDescriptionLabel_->setUnderLineInfoInRanges(std::move(links));
    CGRect frame = refundDescriptionLabel_->frame();
    // The width stays and the height is practically unlimited, so the label reports its full
    // wrapped height. It is rounded up, 35.2 to 36, so the last line is not cut, and an empty
    // explanation still takes one line of 20.
    const CGSize fitted = refundDescriptionLabel_->sizeThatFits(CGSizeMake(frame.size.width, 100000));
    frame.size.height = std::max(kLineHeight, std::ceil(fitted.height));
    refundDescriptionLabel_->setFrame(frame);
    applyColours();
    // The explanation's bottom edge may have moved, and the button has to follow it.
    setNeedsLayout();
}

void RefundDetailTableViewCell_iPhone::setCurrentStep(int64_t currentStep) {
    currentStep_ = currentStep;
    applyColours();
    setNeedsLayout();
}

void RefundDetailTableViewCell_iPhone::setCurrentRow(int64_t currentRow) {
    currentRow_ = currentRow;
    applyColours();
    setNeedsLayout();
}

// Rows count from 0 and steps from 1, so the row equal to the count is the one in progress. With
// one step reached, row 0 is red, row 1 orange and row 2 grey; with none, row 0 is already orange.
// The time label keeps its dark colour throughout.
void RefundDetailTableViewCell_iPhone::applyColours() {
    if (currentRow_ < currentStep_) {
        refundNameLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
        refundDescriptionLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    } else if (currentRow_ == currentStep_) {
        refundNameLabel_->setTextColor(StyleGuide_iPhone::orangeTextColor());
        refundDescriptionLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    } else {
        refundNameLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        refundDescriptionLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    }
}

// Later calls return the same button untouched, so a target added once stays for the life of the
// row.
const std::shared_ptr<UIButton>& RefundDetailTableViewCell_iPhone::cancelRefundButton() {
    if (cancelRefundButton_) return cancelRefundButton_;
    cancelRefundButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    cancelRefundButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    cancelRefundButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    cancelRefundButton_->setTitle(NSLocalizedString("CancelRefund"), UIControlStateNormal);
    cancelRefundButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    cancelRefundButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    // While a finger is on this button, no other view in the window gets touches, so a withdrawal
    // cannot start together with another tap.
    cancelRefundButton_->setExclusiveTouch(true);
    contentView()->addSubview(cancelRefundButton_);
    // The row may already have been laid out, so the new button is placed and hidden or shown at
    // once.
    placeCancelButton();
    return cancelRefundButton_;
}

// Does nothing until someone has asked for the button, so layout alone never creates it. On a 320
// point row it spans 225 to 305, 6 points below the explanation.
void RefundDetailTableViewCell_iPhone::placeCancelButton() {
    if (!cancelRefundButton_) return;
    const double w = contentView()->bounds().size.width;
    cancelRefundButton_->setFrame(CGRectMake(w - 15 - kCancelButtonWidth,
                                             CGRectGetMaxY(refundDescriptionLabel_->frame()) + kCancelButtonGap,
                                             kCancelButtonWidth, kCancelButtonHeight));
    // Decided anew on every pass, because a reused row may move from the current step to another
    // one.
    cancelRefundButton_->setHidden(!showsCancelButton(currentRow_, currentStep_));
}

// Only asks; the row becomes the alert's delegate, and the answer arrives in
// didDismissWithButtonIndex().
void RefundDetailTableViewCell_iPhone::underLineDidPressWithLinkInfo(KZLabel& /*label*/, const Value& linkInfo) {
    CouponTelephone::offerCall(linkInfo.stringValue(), false,
                               std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<RefundDetailTableViewCell_iPhone>()));
}

void RefundDetailTableViewCell_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // The number is read from the alert and not from the row, which may show another step by the
    // time the user answers. An alert without a string dials nothing.
    if (buttonIndex == alertView.cancelButtonIndex() || !alertView.userInfo().isString()) return;
    CouponTelephone::dial(alertView.userInfo().stringValue(), false);
}
