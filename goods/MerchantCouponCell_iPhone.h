#pragma once

#include <memory>

#include "common/BaseCollectionViewCell_iPhone.h"

class KZImageView;
class KZLabel;
class KZLinyLabel;
class UILabel;

// A ticket of a merchant's coupon strip: the value over the condition, a dashed divider and, beside
// it, whether the coupon can still be taken ("canget", a bright ticket) or is gone ("getover", a dim
// one). Made with make(); main thread only.
class MerchantCouponCell_iPhone : public BaseCollectionViewCell_iPhone {
public:
    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;

    // Keeps the list and shows the entry at the cell's row.
    void setGoodsData(const Value& goodsData) override;

    const std::shared_ptr<KZImageView>& ticketImageView() const { return ticketImageView_; }
    const std::shared_ptr<KZLabel>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<UILabel>& conditionLabel() const { return conditionLabel_; }
    const std::shared_ptr<KZLinyLabel>& dividerLabel() const { return dividerLabel_; }
    const std::shared_ptr<UILabel>& takeLabel() const { return takeLabel_; }

private:
    std::shared_ptr<KZImageView> ticketImageView_;
    std::shared_ptr<KZLabel> valueLabel_;
    std::shared_ptr<UILabel> conditionLabel_;
    std::shared_ptr<KZLinyLabel> dividerLabel_;
    std::shared_ptr<UILabel> takeLabel_;
    // Where the take label sits right of the value label, and how wide it is, for the status shown.
    double takeLabelGap_ = 4;
    double takeLabelWidth_ = 20;
};
