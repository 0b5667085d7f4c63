/*
 * Lays out one shop row by hand from the measured size of its texts, and works out the row's
 * height before a cell exists. Setting a record fills the labels and asks for a layout;
 * layoutSubviews then places everything from the content view's bounds. The height function has no
 * cell to ask, so it repeats the layout's margins as plain numbers, and the two must be changed
 * together. The call button takes part in the layout only once it has been asked for.
 */
#include "coupons/ShopListTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "coupons/CouponRecord.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<ShopListTableViewCell_iPhone>("ShopListTableViewCell_iPhone");

constexpr double kMargin = 15;
constexpr double kTop = 10;
constexpr double kLineHeight = 20;
constexpr double kAddressGap = 2;
constexpr double kLineRightMargin = 65;
constexpr double kLineWidth = 1;
constexpr double kLineHeightOfDivider = 30;
constexpr double kAddressToLine = 8;
constexpr double kNameToTelephone = 15;
constexpr double kTelephoneToLine = 2;
// Equals kLineRightMargin plus kLineWidth, so the button begins at the divider's own x: in a row
// 320 wide both start at 254, and the 65-wide button ends at 319.
constexpr double kPhoneButtonFromRight = 66;

std::shared_ptr<UILabel> makeLabel(const std::shared_ptr<UIColor>& colour) {
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(colour);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

void ShopListTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const auto content = contentView();
    shopNameLabel_ = makeLabel(StyleGuide_iPhone::darkTextColor());
    content->addSubview(shopNameLabel_);
    telLabel_ = makeLabel(StyleGuide_iPhone::darkTextColor());
    content->addSubview(telLabel_);
    shopAddressLabel_ = makeLabel(StyleGuide_iPhone::highlightedDarkTextColor());
    shopAddressLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    // Zero sets no limit on the lines, so a long address wraps in full; its height comes from the
    // measuring in layoutSubviews.
    shopAddressLabel_->setNumberOfLines(0);
    content->addSubview(shopAddressLabel_);
    lineView_ = make<UIView>(&UIView::initWithFrame, CGRectZero);
    lineView_->setBackgroundColor(KZLibraries::colorWithHex(0xDADADA));
    content->addSubview(lineView_);
}

const std::shared_ptr<UIButton>& ShopListTableViewCell_iPhone::phoneButton() {
    if (phoneButton_) return phoneButton_;
    phoneButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    phoneButton_->setBackgroundColor(UIColor::clearColor());
    phoneButton_->setImage(UIImage::imageNamed("icon_coupon_tel"), UIControlStateNormal);
    phoneButton_->setImage(UIImage::imageNamed("icon_coupon_tel"), UIControlStateHighlighted);
    phoneButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                                      UIViewAutoresizingFlexibleBottomMargin);
    contentView()->addSubview(phoneButton_);
    // The new button has no frame yet, and layoutSubviews skips it while it is missing, so a fresh
    // layout has to follow.
    setNeedsLayout();
    return phoneButton_;
}

// The frames the row's constraints give: the divider 65 from the right edge and centred upright, the
// telephone 120 wide after the name, the address from under the name to 8 before the divider.
void ShopListTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    const double w = bounds.size.width;
    const double h = bounds.size.height;
    const double lineX = w - kLineRightMargin - kLineWidth;
    lineView_->setFrame(CGRectMake(lineX, (h - kLineHeightOfDivider) / 2, kLineWidth, kLineHeightOfDivider));

    // In a row 320 wide the divider is at 254 and the name may take 254 - 2 - 120 - 15 - 15 = 102.
    // A longer name is held to that, so the telephone starts at 132 at the furthest and ends at
    // 252; a shorter name draws the telephone left with it. The floor of zero keeps a very narrow
    // row from giving a negative width.
    const double nameRoom = std::max(0.0, lineX - kTelephoneToLine - kTelephoneWidth - kNameToTelephone - kMargin);
    const double nameWidth = std::min(nameRoom, sizeWithFont(shopNameLabel_->text(), shopNameLabel_->font()).width);
    shopNameLabel_->setFrame(CGRectMake(kMargin, kTop, nameWidth, kLineHeight));
    telLabel_->setFrame(CGRectMake(kMargin + nameWidth + kNameToTelephone, kTop, kTelephoneWidth, kLineHeight));

    const double addressWidth = std::max(0.0, lineX - kAddressToLine - kMargin);
    const CGSize address = sizeWithFont(shopAddressLabel_->text(), shopAddressLabel_->font(),
                                        CGSizeMake(addressWidth, 10000), NSLineBreakMode::ByCharWrapping);
    shopAddressLabel_->setFrame(CGRectMake(kMargin, kTop + kLineHeight + kAddressGap, addressWidth, address.height));

    if (phoneButton_) {
        phoneButton_->setFrame(CGRectMake(w - kPhoneButtonFromRight, (h - kPhoneButtonHeight) / 2, kPhoneButtonWidth,
                                          kPhoneButtonHeight));
    }
}

void ShopListTableViewCell_iPhone::setShopInfo(const Value& shopInfo) {
    // While no record is held the labels are filled whatever comes in; later an equal record costs
    // neither text nor layout, which helps when a reused cell gets the same shop again.
    if (shopInfo_ && shopInfo == shopInfo_) return;
    shopInfo_ = shopInfo.copy();
    shopNameLabel_->setText(CouponRecord::textOf(shopInfo_["mall_name"]));
    telLabel_->setText(CouponRecord::textOf(shopInfo_["mall_phone"]));
    shopAddressLabel_->setText(CouponRecord::textOf(shopInfo_["mall_address"]));
    // The telephone's place depends on the width of the name, so new texts need new frames.
    setNeedsLayout();
}

double ShopListTableViewCell_iPhone::cellHeightForData(const Value& shopInfo) {
    // The 89 is the layout's 15 + 8 + 1 + 65: a 320 screen gives 231, which is also addressWidth
    // when the content view is as wide as the screen.
    const double width = UIScreen::mainScreen()->bounds().size.width - 89;
    const CGSize size = sizeWithFont(CouponRecord::textOf(shopInfo["mall_address"]), StyleGuide_iPhone::normalFontStyle(),
                                     CGSizeMake(width, 100000), NSLineBreakMode::ByCharWrapping);
    // The 40 is the 32 above the address (10 + 20 + 2) and 8 below it. An address measured at 34
    // gives 74; one at 17 gives 57, which is raised to 60.
    return std::max(kMinimumHeight, std::ceil(size.height) + 40);
}
