#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class UILabel;

// A saved address of the user: name and phone, then the address, wrapped over as many lines as needed.
class OftenUsedAddressTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    const Value& addressInfo() const { return addressInfo_; }
    // An equal record changes nothing.
    void setAddressInfo(const Value& addressInfo);
    const std::shared_ptr<UILabel>& addressLabel() const { return addressLabel_; }

    static std::string textForAddressInfo(const Value& info);
    // The wrapped text at the screen's width, at least 40.
    static CGFloat cellHeightForAddressInfo(const Value& info);

private:
    Value addressInfo_;
    std::shared_ptr<UILabel> addressLabel_;
};
