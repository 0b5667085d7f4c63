#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UIImageView;
class UILabel;

// A payment way of the cashier: its icon, its name and a line about it, with the extension arrow.
// White, the highlight colour while pressed. Made with make(); main thread only.
class CashTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& descLabel() const { return descLabel_; }

private:
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> descLabel_;
};
