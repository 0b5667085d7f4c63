/*
 * Shows a delivery address in two rows: the area and the store's name share the upper one, and the
 * composed address fills the lower one. setAddressInfo fills the three labels from one record and
 * asks for a new layout, and layoutSubviews then divides the upper row by the measured width of
 * the store's name. initWithStyle has to run first, since both use the labels it creates.
 */
#include "quick_delivery/TavioAddressTableViewCell_iPhone.h"

#include <algorithm>

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

constexpr CGFloat kVerticalInset = 8;
constexpr CGFloat kStoreMinWidth = 74;
constexpr CGFloat kLineHeight = 20;

std::string textOf(const Value& value) { return value && !value.isNull() ? value.stringValue() : std::string(); }

}  // namespace

void TavioAddressTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    setSelectionStyle(UITableViewCellSelectionStyle::None);

    nameLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    nameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    nameLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    contentView()->addSubview(nameLabel_);

    storeLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    storeLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    storeLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    storeLabel_->setTextAlignment(NSTextAlignment::Right);
    contentView()->addSubview(storeLabel_);

    areaLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    areaLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    areaLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    contentView()->addSubview(areaLabel_);
}

void TavioAddressTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGRect b = contentView()->bounds();
    // Three insets are taken off: one at each edge and one between the two labels. At a width of
    // 320 this leaves 275, so a store name 100 wide leaves 175 for the area, and one 200 wide is
    // capped at 137.5. The cap also beats the minimum of 74 once less than 148 is left.
    const CGFloat inner = std::max<CGFloat>(b.size.width - 3 * kInset, 0);
    // The store name gives way to the area first, down to its minimum.
    const CGFloat storeWidth = std::min(std::max(sizeWithFont(storeLabel_->text(), storeLabel_->font()).width, kStoreMinWidth), inner / 2);
    nameLabel_->setFrame(CGRectMake(kInset, kVerticalInset, inner - storeWidth, kLineHeight));
    storeLabel_->setFrame(CGRectMake(b.size.width - kInset - storeWidth, kVerticalInset, storeWidth, kLineHeight));
    // This row hangs from the bottom edge, so the cell must be at least 56 high (8 + 20 + 20 + 8)
    // to keep it clear of the upper row.
    areaLabel_->setFrame(CGRectMake(kInset, b.size.height - kVerticalInset - kLineHeight, std::max<CGFloat>(b.size.width - 2 * kInset, 0), kLineHeight));
}

std::string TavioAddressTableViewCell_iPhone::fullAddressForInfo(const Value& info) {
    const std::string province = textOf(info["province"]);
    const std::string city = textOf(info["city"]);
    return (province == city ? std::string() : province) + city + textOf(info["county"]) + textOf(info["street"]);
}

void TavioAddressTableViewCell_iPhone::setAddressInfo(const Value& addressInfo) {
    if (addressInfo_ == addressInfo) return;
    // A record that is not a dictionary is kept as an empty Value, so the labels go blank instead
    // of showing the previous address.
    addressInfo_ = addressInfo.isDictionary() ? addressInfo : Value();
    nameLabel_->setText(textOf(addressInfo_["area"]));
    storeLabel_->setText(textOf(addressInfo_["merchant_name"]));
    areaLabel_->setText(fullAddressForInfo(addressInfo_));
    // The split of the upper row depends on the store's name, so new text needs a new layout even
    // when the cell keeps its size.
    setNeedsLayout();
}
