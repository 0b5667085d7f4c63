#pragma once

#include <memory>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class UIButton;
class UILabel;

// One pickup point: a radio (the row takes the tap), the point's name, its address on as many lines
// as it needs and its telephone. Made with make(); main thread only.
class PickingInfoTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const std::shared_ptr<UIButton>& selectButton() const { return selectButton_; }
    const Value& pickingInfo() const { return pickingInfo_; }
    void setPickingInfo(const Value& info);
    static double cellHeightForPickingInfo(const Value& info);

    const std::shared_ptr<UILabel>& storeNameLabel() const { return storeNameLabel_; }
    const std::shared_ptr<UILabel>& storeAddressLabel() const { return storeAddressLabel_; }
    const std::shared_ptr<UILabel>& storePhoneLabel() const { return storePhoneLabel_; }

private:
    std::shared_ptr<UILabel> storeNameLabel_;
    std::shared_ptr<UILabel> storeAddressLabel_;
    std::shared_ptr<UILabel> storePhoneLabel_;
    std::shared_ptr<UIButton> selectButton_;
    Value pickingInfo_;
};
