/*
 * Builds and lays out a table row for one delivery address and works out how tall that row must
 * be. The subviews are created once; each new record then replaces their contents and requests a
 * layout, which computes the frames. The row height and the address label's frame come from the
 * same text builder and the same measuring helper, so they agree. A change to the address font,
 * width or wrapping must therefore reach both the label and the helper.
 */
#include "account/AddressTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr CGFloat kInset = 15;
constexpr CGFloat kMarkSize = 20;
constexpr CGFloat kCaptionWidth = 120;
constexpr CGFloat kActionWidth = 60;
constexpr CGFloat kLineHeight = 20;
constexpr CGFloat kConsigneeTop = 48;
// The consignee line starts at 48 and is 20 high, so the address begins directly below it at 68.
// Moving one of these means moving the other.
constexpr CGFloat kAddressTop = 68;
constexpr CGFloat kPhoneWidth = 110;

// Numbers are accepted too, so a phone number sent as a number still shows. Other kinds of value,
// null included, give an empty string.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

// Taken from the screen, not from a cell, because the row height is computed without one. This
// relies on the table spanning the full screen width.
CGFloat addressWidth() { return UIScreen::mainScreen()->bounds().size.width - AddressTableViewCell_iPhone::kAddressWidthInset; }

// The 10000 limit leaves the height practically free, so the width alone decides the wrapping.
// Rounding up keeps the last line from being clipped: a measured 33.4 becomes 34. The minimum
// applies to short and empty addresses.
CGFloat addressHeight(const std::string& text) {
    const CGSize size = sizeWithFont(text, StyleGuide_iPhone::summaryFontStyle(), CGSizeMake(addressWidth(), 10000),
                                     NSLineBreakMode::ByWordWrapping);
    return std::max(AddressTableViewCell_iPhone::kMinimumAddressHeight, std::ceil(size.height));
}

// The zero frame is a placeholder, as layoutSubviews sets the real one.
std::shared_ptr<UILabel> label(const std::shared_ptr<UIFont>& font, const std::shared_ptr<UIColor>& colour) {
    auto made = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    made->setBackgroundColor(UIColor::clearColor());
    made->setFont(font);
    made->setTextColor(colour);
    return made;
}

std::shared_ptr<UIButton> actionButton(const std::string& imageName, const std::string& titleKey) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    // The left inset of 4 opens a gap between the icon and the title.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 4, 0, 0));
    return button;
}

}  // namespace

// Must run before setAddressInfo, which uses these subviews without checking for null. Frames are
// left to layoutSubviews because the final width is not settled here.
void AddressTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    contentView()->setBackgroundColor(UIColor::whiteColor());

    // The mark and its caption only show the state: the whole row is what makes an address the default.
    selectButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    selectButton_->setImage(UIImage::imageNamed("radiobox_default"), UIControlStateNormal);
    // With interaction off, a touch passes through to the row behind; an active button would
    // swallow it and the row would not be selected.
    selectButton_->setUserInteractionEnabled(false);
    contentView()->addSubview(selectButton_);
    defaultButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    defaultButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    defaultButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    defaultButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    defaultButton_->setUserInteractionEnabled(false);
    contentView()->addSubview(defaultButton_);
    editButton_ = actionButton("icon_eidt", "Edit");
    contentView()->addSubview(editButton_);
    deleteButton_ = actionButton("icon_shopping_delete", "Delete");
    contentView()->addSubview(deleteButton_);

    lineView_ = make<UIView>(&UIView::initWithFrame, CGRectZero);
    lineView_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    contentView()->addSubview(lineView_);

    consigneeLabel_ = label(StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
    contentView()->addSubview(consigneeLabel_);
    phoneLabel_ = label(StyleGuide_iPhone::normalFontStyle(), StyleGuide_iPhone::darkTextColor());
    phoneLabel_->setTextAlignment(NSTextAlignment::Right);
    contentView()->addSubview(phoneLabel_);
    addressTitleLabel_ = label(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    addressTitleLabel_->setText(NSString::stringWithFormat("%@:", NSLocalizedString("DeliveryAddress")));
    contentView()->addSubview(addressTitleLabel_);
    addressLabel_ = label(StyleGuide_iPhone::summaryFontStyle(), StyleGuide_iPhone::highlightedDarkTextColor());
    // Zero removes the line limit. With the default of one line, a long address would be cut off
    // although the row had grown to fit it.
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    contentView()->addSubview(addressLabel_);
}

void AddressTableViewCell_iPhone::setAddressInfo(const Value& addressInfo) {
    addressInfo_ = addressInfo.copy();
    // Only 2 marks the default address; 0 and 1 both give the unselected state.
    const bool isDefault = addressInfo_["is_default"].integerValue() == 2;
    // Both states are written out each time, because a reused row may still show the mark of the
    // address it held before.
    selectButton_->setImage(UIImage::imageNamed(isDefault ? "radiobox_selected" : "radiobox_default"), UIControlStateNormal);
    defaultButton_->setTitle(NSLocalizedString(isDefault ? "DefaultAddress" : "SetDefault"), UIControlStateNormal);
    consigneeLabel_->setText(NSString::stringWithFormat("%@: %@", NSLocalizedString("Consignee"), textOf(addressInfo_["name"])));
    phoneLabel_->setText(textOf(addressInfo_["phone"]));
    addressLabel_->setText(addressTextForData(addressInfo_));
    // The address label's height depends on its text, so without a new layout a reused row could
    // keep the frame measured for the previous address.
    setNeedsLayout();
}

// The order matters, since some frames are derived from others: the caption from the mark, edit
// from delete, the consignee from the phone. At a width of 375, delete starts at 300 and edit at
// 240; the phone starts at 250, which leaves the consignee 250 - 15 - 5 = 230.
void AddressTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width;
    selectButton_->setFrame(CGRectMake(kInset, (kTopLineHeight - kMarkSize) / 2, kMarkSize, kMarkSize));
    defaultButton_->setFrame(CGRectMake(CGRectGetMaxX(selectButton_->frame()) + 5, 0, kCaptionWidth, kTopLineHeight));
    deleteButton_->setFrame(CGRectMake(width - kInset - kActionWidth, 0, kActionWidth, kTopLineHeight));
    editButton_->setFrame(CGRectMake(CGRectGetMinX(deleteButton_->frame()) - kActionWidth, 0, kActionWidth, kTopLineHeight));
    lineView_->setFrame(CGRectMake(kInset, kTopLineHeight, width - 2 * kInset, 0.5));
    phoneLabel_->setFrame(CGRectMake(width - kInset - kPhoneWidth, kConsigneeTop, kPhoneWidth, kLineHeight));
    consigneeLabel_->setFrame(CGRectMake(kInset, kConsigneeTop, CGRectGetMinX(phoneLabel_->frame()) - kInset - 5, kLineHeight));
    const CGFloat textWidth = addressWidth();
    // The title takes what the address column leaves, so it ends exactly where the address starts:
    // 15 + (width - textWidth - 30) equals width - 15 - textWidth.
    addressTitleLabel_->setFrame(CGRectMake(kInset, kAddressTop, width - textWidth - 2 * kInset, kLineHeight));
    addressLabel_->setFrame(CGRectMake(width - kInset - textWidth, kAddressTop, textWidth, addressHeight(addressLabel_->text())));
}

// The province is dropped when it equals the city, so Beijing in both fields appears once. The
// parts are joined without separators, and missing ones simply vanish.
std::string AddressTableViewCell_iPhone::addressTextForData(const Value& addressInfo) {
    const std::string province = textOf(addressInfo["province"]);
    const std::string city = textOf(addressInfo["city"]);
    return NSString::stringWithFormat("%@%@%@%@%@", province == city ? std::string() : province, city,
                                      textOf(addressInfo["area"]), textOf(addressInfo["street"]),
                                      textOf(addressInfo["detail"]));
}

// Needs only the record, so a height can be given before a row exists. The fixed part has to cover
// everything above and below the address text, so it must change together with kAddressTop.
CGFloat AddressTableViewCell_iPhone::cellHeightForData(const Value& addressInfo) {
    return addressHeight(addressTextForData(addressInfo)) + kFixedHeight;
}
