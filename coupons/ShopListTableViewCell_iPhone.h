#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class UIButton;
class UILabel;
class UIView;

// One shop where a coupon can be used: its name and telephone on the first line, its address wrapping
// below, and a call button at the right behind an upright divider. Also the single-shop row of the
// store coupon's detail. Made with make(); main thread only.
class ShopListTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr double kMinimumHeight = 60;
    static constexpr double kTelephoneWidth = 120;
    static constexpr double kPhoneButtonWidth = 65;
    static constexpr double kPhoneButtonHeight = 45;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // A copy of the shop record ("mall_name", "mall_phone", "mall_address"); an equal record changes nothing.
    const Value& shopInfo() const { return shopInfo_; }
    void setShopInfo(const Value& shopInfo);
    // The call button, made on first use; its tag and target are the screen's.
    const std::shared_ptr<UIButton>& phoneButton();

    // The row for the record: the address wrapped by characters in the normal font within the screen
    // width less 89, plus 40; at least 60.
    static double cellHeightForData(const Value& shopInfo);

    const std::shared_ptr<UILabel>& shopNameLabel() const { return shopNameLabel_; }
    const std::shared_ptr<UILabel>& telLabel() const { return telLabel_; }
    const std::shared_ptr<UILabel>& shopAddressLabel() const { return shopAddressLabel_; }
    const std::shared_ptr<UIView>& lineView() const { return lineView_; }

private:
    Value shopInfo_;
    std::shared_ptr<UILabel> shopNameLabel_;
    std::shared_ptr<UILabel> telLabel_;
    std::shared_ptr<UILabel> shopAddressLabel_;
    std::shared_ptr<UIView> lineView_;
    std::shared_ptr<UIButton> phoneButton_;
};
