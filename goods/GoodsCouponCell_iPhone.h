#pragma once

#include <memory>

#include "common/BaseCollectionViewCell_iPhone.h"

class KZImageView;
class UILabel;

// A narrow ticket of the goods detail's coupon row: a coloured ticket picture and the coupon's
// condition. The colour goes by the ticket's place in the row (red, yellow, pink, blue, green, then
// red again), not by the coupon. Made with make(); main thread only.
class GoodsCouponCell_iPhone : public BaseCollectionViewCell_iPhone {
public:
    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;

    // Keeps the list and shows the entry at the cell's row.
    void setGoodsData(const Value& goodsData) override;

    // The ticket picture of a place in the row.
    static const char* ticketImageNameForRow(NSInteger row);

    const std::shared_ptr<KZImageView>& ticketImageView() const { return ticketImageView_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }

private:
    std::shared_ptr<KZImageView> ticketImageView_;
    std::shared_ptr<UILabel> contentLabel_;
};
