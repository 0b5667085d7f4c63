#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"

class UIColor;
class UIFont;
class UIImage;
class UIImageView;
class UILabel;

// A menu row of the account screens: a small icon, a title, a right-aligned subtitle filling the rest
// of the row and, unless switched off, a disclosure arrow. Laid out once when made; afterwards only the
// arrow switch moves the subtitle, and a title wider than its 100 points pushes the subtitle's left edge
// over so the title is never cut short. Made with make(); main thread only.
class AccountTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr double kIconSize = 20;
    static constexpr double kMargin = 15;
    static constexpr double kTitleWidth = 100;
    static constexpr double kArrowGap = 8;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const std::shared_ptr<UIImage>& itemImage() const { return itemImage_; }
    void setItemImage(std::shared_ptr<UIImage> image);
    const std::string& itemTitle() const { return itemTitle_; }
    void setItemTitle(const std::string& title);
    const std::shared_ptr<UIFont>& itemTitleFont() const { return itemTitleFont_; }
    void setItemTitleFont(std::shared_ptr<UIFont> font);
    const std::shared_ptr<UIColor>& itemTitleColor() const { return itemTitleColor_; }
    void setItemTitleColor(std::shared_ptr<UIColor> color);
    const std::string& itemSubTitle() const { return itemSubTitle_; }
    void setItemSubTitle(const std::string& subTitle);
    const std::shared_ptr<UIFont>& itemSubTitleFont() const { return itemSubTitleFont_; }
    void setItemSubTitleFont(std::shared_ptr<UIFont> font);
    const std::shared_ptr<UIColor>& itemSubTitleColor() const { return itemSubTitleColor_; }
    void setItemSubTitleColor(std::shared_ptr<UIColor> color);
    bool showAccessoryDisclosureIndicator() const { return showAccessoryDisclosureIndicator_; }
    void setShowAccessoryDisclosureIndicator(bool show);

    const std::shared_ptr<UIImageView>& itemImageView() const { return itemImageView_; }
    const std::shared_ptr<UILabel>& itemTitleLabel() const { return itemTitleLabel_; }
    const std::shared_ptr<UILabel>& itemSubTitleLabel() const { return itemSubTitleLabel_; }

private:
    void applyArrow(bool show);
    void fitTitle();

    std::shared_ptr<UIImage> itemImage_;
    std::string itemTitle_;
    std::shared_ptr<UIFont> itemTitleFont_;
    std::shared_ptr<UIColor> itemTitleColor_;
    std::string itemSubTitle_;
    std::shared_ptr<UIFont> itemSubTitleFont_;
    std::shared_ptr<UIColor> itemSubTitleColor_;
    bool showAccessoryDisclosureIndicator_ = false;

    std::shared_ptr<UIImageView> itemImageView_;
    std::shared_ptr<UILabel> itemTitleLabel_;
    std::shared_ptr<UILabel> itemSubTitleLabel_;
};
