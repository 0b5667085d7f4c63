#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class UIButton;
class UILabel;

// One order of the split cashier: its goods quantity and amount, and its pay button. Made with
// make(); main thread only.
class CashOrderTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const Value& orderInfo() const { return orderInfo_; }
    // A record equal to the one shown changes nothing.
    void setOrderInfo(const Value& orderInfo);

    // "goods_quantity" when present; else the sum of the "quantity" of "goods", a negative one
    // counting as none; else 0.
    static NSInteger goodsQuantityOfOrder(const Value& orderInfo);
    // "￥" and "total_pay_amount" as it comes; "￥0.0" without one.
    static std::string amountTextOfOrder(const Value& orderInfo);

    const std::shared_ptr<UIButton>& purchaseButton() const { return purchaseButton_; }
    const std::shared_ptr<UILabel>& quantityLabel() const { return quantityLabel_; }
    const std::shared_ptr<UILabel>& totalAmountLabel() const { return totalAmountLabel_; }

private:
    Value orderInfo_;
    std::shared_ptr<UIButton> purchaseButton_;
    std::shared_ptr<UILabel> quantityLabel_;
    std::shared_ptr<UILabel> totalAmountLabel_;
};
