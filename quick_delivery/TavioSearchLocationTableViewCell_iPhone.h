#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UIButton;
class UILabel;

// The row of the located address: where the device is, and a button to the nearby addresses.
class TavioSearchLocationTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UIButton>& locationButton() const { return locationButton_; }

private:
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UILabel> detailLabel_;
    std::shared_ptr<UIButton> locationButton_;
};
