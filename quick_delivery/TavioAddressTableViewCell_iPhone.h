#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class UILabel;

// A delivery address: its area with the delivering store on the right, and the full address below.
class TavioAddressTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kInset = 15;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    const Value& addressInfo() const { return addressInfo_; }
    // An equal record changes nothing.
    void setAddressInfo(const Value& addressInfo);

    // Province (once when it is the city), city, county and street.
    static std::string fullAddressForInfo(const Value& info);

    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& storeLabel() const { return storeLabel_; }
    const std::shared_ptr<UILabel>& areaLabel() const { return areaLabel_; }

private:
    Value addressInfo_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UILabel> storeLabel_;
    std::shared_ptr<UILabel> areaLabel_;
};
