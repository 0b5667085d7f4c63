#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class KZLabel;
class UIImageView;

// A row of the merchant coupon detail: a small icon and a title that wraps (the merchant's name,
// address or phone, a heading). Made with make(); main thread only.
class CouponDetailTitleCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr double kMinimumHeight = 44;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // The icon's picture by name; the same name again changes nothing.
    const std::string& iconName() const { return iconName_; }
    void setIconName(const std::string& iconName);
    // Sized to the screen's width less 54 and centred in the row; the same title again changes nothing.
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);

    // The row for the title: its wrapped height in the normal font plus 20, at least 44.
    static double cellHeightForData(const std::string& title);

    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<KZLabel>& titleLabel() const { return titleLabel_; }

private:
    static double titleWidth();

    std::string iconName_;
    std::string title_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<KZLabel> titleLabel_;
};
