#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class KZLabel;
class UIButton;
class UIImageView;
class UILabel;

// A row of the take-coupon sheet: an online coupon's value with its unit, its condition and validity,
// and the take button, whose look follows the record's "getstatus". Made with make(); main thread only.
class TakeCouponTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    // A copy of the record; an equal record changes nothing. Anything but a dictionary shows an empty row.
    const Value& couponInfo() const { return couponInfo_; }
    void setCouponInfo(const Value& couponInfo);

    // The take button, made on first use; its tag and target are the sheet's.
    const std::shared_ptr<UIButton>& operateButton();
    const std::shared_ptr<UIButton>& existingOperateButton() const { return operateButton_; }
    // "canget" enables the button, "hasget" and "getover" disable it with their own titles; another
    // state leaves it as it is. Nothing without a button or a record.
    void changeOperateButtonStatus();

    const std::shared_ptr<KZLabel>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<UILabel>& conditionLabel() const { return conditionLabel_; }
    const std::shared_ptr<UILabel>& validityLabel() const { return validityLabel_; }

private:
    void resetOperateButton();

    Value couponInfo_;
    std::shared_ptr<KZLabel> valueLabel_;
    std::shared_ptr<UILabel> conditionLabel_;
    std::shared_ptr<UILabel> validityLabel_;
    std::shared_ptr<UIImageView> lineView_;
    std::shared_ptr<UIButton> operateButton_;
};
