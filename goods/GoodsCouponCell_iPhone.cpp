/*
 * Shows one coupon ticket: a stretched picture chosen by the cell's row, with the coupon's text
 * centred over it. The cell receives the whole coupon list and picks its own entry from it, so its
 * index path has to be set before setGoodsData is called. The final frames are settled in
 * layoutSubviews, not at creation.
 */
#include "goods/GoodsCouponCell_iPhone.h"

#include <algorithm>

#include "KZLibraries/KZImageView.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr const char* kTicketImages[] = {"bg_details_red", "bg_details_yellow", "bg_details_pink",
                                         "bg_details_blue", "bg_details_green"};

}  // namespace

void GoodsCouponCell_iPhone::initWithFrame(CGRect frame) {
    BaseCollectionViewCell_iPhone::initWithFrame(frame);
    const CGRect area = contentView()->bounds();
    const UIViewAutoresizing resizing = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

    ticketImageView_ = make<KZImageView>(&UIView::initWithFrame, area);
    ticketImageView_->setBeforeContentMode(UIViewContentMode::Center);
    ticketImageView_->setEndContentMode(UIViewContentMode::ScaleToFill);
    ticketImageView_->setContentMode(UIViewContentMode::ScaleToFill);
    ticketImageView_->setAutoresizingMask(resizing);
    contentView()->addSubview(ticketImageView_);

    contentLabel_ = make<UILabel>(&UILabel::initWithFrame, area);
    contentLabel_->setBackgroundColor(UIColor::clearColor());
    contentLabel_->setTextAlignment(NSTextAlignment::Center);
    contentLabel_->setTextColor(UIColor::colorWithHex(0xFFFFFF));
    contentLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    contentLabel_->setAutoresizingMask(resizing);
    contentView()->addSubview(contentLabel_);
}

void GoodsCouponCell_iPhone::layoutSubviews() {
    BaseCollectionViewCell_iPhone::layoutSubviews();
    // Cells are made without a size and sized by the grid afterwards, so the insets are kept here.
    const CGRect area = contentView()->bounds();
    ticketImageView_->setFrame(area);
    // Two points stay free on either side; a cell still without a size would come to -4, hence the
    // floor of 0.
    contentLabel_->setFrame(CGRectMake(2, 0, std::max(0.0, area.size.width - 4), area.size.height));
}

const char* GoodsCouponCell_iPhone::ticketImageNameForRow(NSInteger row) {
    // The remainder keeps the sign of the row in C++, so the second step brings negative rows into
    // 0 to 4: row 7 gives 2 (pink), row -1 gives 4 (green). The 5 must match the length of
    // kTicketImages.
    const NSInteger place = ((row % 5) + 5) % 5;
    return kTicketImages[place];
}

void GoodsCouponCell_iPhone::setGoodsData(const Value& goodsData) {
    BaseCollectionViewCell_iPhone::setGoodsData(goodsData);
    // Without an index path there is no row to choose by: the list is kept, but picture and text
    // stay as they are.
    if (!indexPath()) return;
    const NSInteger row = indexPath()->row();
    ticketImageView_->setImage(UIImage::imageNamed(ticketImageNameForRow(row)));
    const Value entry = row >= 0 ? this->goodsData().objectAtIndex(static_cast<NSUInteger>(row)) : Value();
    // A reused ticket never keeps the text of the coupon it showed before.
    contentLabel_->setText(entry.isDictionary() ? entry["coupon_content"].stringValue() : std::string());
}
