/*
 * Shows one saved address record in a single multi-line label and works out the row height the
 * record needs. The label's text and the measured height both come from textForAddressInfo, so
 * what is measured is what is drawn. layoutSubviews and cellHeightForAddressInfo also share the
 * insets, and changing them for one alone would clip the text or leave a gap.
 */
#include "quick_delivery/OftenUsedAddressTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

constexpr CGFloat kInsetX = 15;
constexpr CGFloat kInsetY = 8;
constexpr CGFloat kMinHeight = 40;

std::string textOf(const Value& value) { return value && !value.isNull() ? value.stringValue() : std::string(); }

}  // namespace

void OftenUsedAddressTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    auto selected = make<UIView>(&UIView::initWithFrame, bounds());
    selected->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selected);
    addressLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    addressLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    addressLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    contentView()->addSubview(addressLabel_);
}

void OftenUsedAddressTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    addressLabel_->setFrame(CGRectInset(contentView()->bounds(), kInsetX, kInsetY));
}

std::string OftenUsedAddressTableViewCell_iPhone::textForAddressInfo(const Value& info) {
    const std::string province = textOf(info["province"]);
    const std::string city = textOf(info["city"]);
    // A province equal to the city is dropped, so Beijing in Beijing prints once. Missing fields
    // add nothing, but the tabs and the line break stay.
    return textOf(info["name"]) + "\t\t" + textOf(info["phone"]) + "\n" + (province == city ? std::string() : province) + city +
           textOf(info["area"]) + textOf(info["street"]) + textOf(info["detail"]);
}

CGFloat OftenUsedAddressTableViewCell_iPhone::cellHeightForAddressInfo(const Value& info) {
    // This matches the label's real width only while the content view spans the whole screen.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 2 * kInsetX;
    const CGSize size = sizeWithFont(textForAddressInfo(info), StyleGuide_iPhone::summaryFontStyle(), CGSizeMake(width, 10000),
                                     NSLineBreakMode::ByWordWrapping);
    // Rounding up keeps the last line from being cut: 33.4 points of text give 34 + 16 + 2 = 52,
    // while 17 give 35, raised to 40.
    return std::max<CGFloat>(std::ceil(size.height) + 2 * kInsetY + 2, kMinHeight);
}

void OftenUsedAddressTableViewCell_iPhone::setAddressInfo(const Value& addressInfo) {
    if (addressInfo_ == addressInfo) return;
    // Anything but a dictionary becomes an empty Value, which wipes the previous address from a
    // reused cell.
    addressInfo_ = addressInfo.isDictionary() ? addressInfo : Value();
    addressLabel_->setText(textForAddressInfo(addressInfo_));
}
