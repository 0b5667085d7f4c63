/*
 * Lays out a table row with a radio image, a name, an address of varying height and a telephone
 * line, and fills it from a dictionary. The labels are built once in initWithStyle; setPickingInfo
 * then sets their texts and fits the address label to its text. cellHeightForPickingInfo works out
 * the height of the row from the dictionary alone, with the same font and the same minimum for the
 * address. The telephone line hangs on the bottom edge, so a taller row makes room for the address
 * above it.
 */
#include "orders/PickingInfoTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

using namespace KZLibraries;

namespace {

// The labels share this font, which cellHeightForPickingInfo also measures with; a change here has
// to be made there too.
std::shared_ptr<UILabel> textLabelAt(CGRect frame) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Left);
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    return label;
}

}  // namespace

void PickingInfoTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selected = make<UIView>(&UIView::initWithFrame, bounds());
    selected->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selected);

    const auto content = contentView();
    const double width = content->bounds().size.width;
    const double height = content->bounds().size.height;
    selectButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    const auto radio = UIImage::imageNamed("radiobox_default");
    // Without the image the button still takes up 16 by 16, so the labels, placed from its right
    // edge, keep their column.
    const CGSize radioSize = radio ? radio->size() : CGSizeMake(16, 16);
    selectButton_->setFrame(CGRectMake(15, 12, radioSize.width, radioSize.height));
    selectButton_->setImage(radio, UIControlStateNormal);
    selectButton_->setImage(UIImage::imageNamed("radiobox_selected"), UIControlStateSelected);
    // Touches pass through the button to the cell, so a tap on the radio image counts as a tap on
    // the row.
    selectButton_->setUserInteractionEnabled(false);
    selectButton_->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin);
    content->addSubview(selectButton_);

    // With a radio image 16 wide in a row of 320, the label starts at 46 and is 259 wide, which
    // leaves 15 free on the right.
    storeNameLabel_ = textLabelAt(CGRectMake(right(*selectButton_) + 15, 10, width - right(*selectButton_) - 30, 20));
    storeNameLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(storeNameLabel_);

    const std::string title = NSString::stringWithFormat("%@: ", NSLocalizedString("Address"));
    // The title's width is measured, since it changes with the language, and rounded up so that
    // the last character is not cut off. The address begins where it ends.
    auto addressTitle = textLabelAt(CGRectMake(left(*storeNameLabel_), bottom(*storeNameLabel_),
                                               std::ceil(sizeWithFont(title, StyleGuide_iPhone::normalFontStyle()).width), 20));
    addressTitle->setText(title);
    content->addSubview(addressTitle);

    storeAddressLabel_ = textLabelAt(CGRectMake(right(*addressTitle), top(*addressTitle), width - right(*addressTitle) - 15, 20));
    // Zero means no limit on lines, so a long address wraps within the height given to it in
    // setPickingInfo.
    storeAddressLabel_->setNumberOfLines(0);
    storeAddressLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(storeAddressLabel_);

    // 20 high and 10 above the bottom edge; the flexible top margin keeps it there when the row
    // grows.
    storePhoneLabel_ = textLabelAt(CGRectMake(left(*addressTitle), height - 30, storeNameLabel_->bounds().size.width, 20));
    storePhoneLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    content->addSubview(storePhoneLabel_);
}

void PickingInfoTableViewCell_iPhone::setPickingInfo(const Value& info) {
    // A reused cell given equal data skips the measuring. A cell not yet filled has nothing to
    // compare with and goes on.
    if (pickingInfo_ && info == pickingInfo_) return;
    // Anything but a dictionary is replaced by an empty one, so the lookups below always have a
    // dictionary to work on.
    pickingInfo_ = info.isDictionary() ? info.mutableCopy() : Value::mutableDictionary();
    storeNameLabel_->setText(pickingInfo_["point_name"].stringValue());
    storeAddressLabel_->setText(pickingInfo_["address"].stringValue());
    // The address wraps at the label's present width; 10000 is only a height large enough not to
    // limit the result.
    const CGSize size = sizeWithFont(storeAddressLabel_->text(), storeAddressLabel_->font(),
                                     CGSizeMake(storeAddressLabel_->bounds().size.width, 10000),
                                     storeAddressLabel_->lineBreakMode());
    // Rounded up so that the last line is not clipped, and never lower than one line of 20.
    setHeight(*storeAddressLabel_, std::max(20.0, std::ceil(size.height)));
    storePhoneLabel_->setText(
        NSString::stringWithFormat("%@: %@", NSLocalizedString("Telephone"), pickingInfo_["contact_tel"].stringValue()));
}

double PickingInfoTableViewCell_iPhone::cellHeightForPickingInfo(const Value& info) {
    const CGSize size = sizeWithFont(info["address"].stringValue(), StyleGuide_iPhone::normalFontStyle(),
                                     CGSizeMake(UIScreen::mainScreen()->bounds().size.width - 96, 10000),
                                     NSLineBreakMode::ByWordWrapping);
    // The 60 are the 10 above the name, the name's 20, the telephone line's 20 and the 10 below
    // it. An address 40 high gives 100: name from 10 to 30, address to 70, telephone from 70 to
    // 90.
    return std::max(20.0, std::ceil(size.height)) + 60;
}
