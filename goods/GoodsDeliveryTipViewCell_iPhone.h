#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSIndexPath.h"

class KZLabel;
class UIImage;
class UIImageView;

// One delivery way of the delivery-ways panel: an icon by the way's code, its title and its
// description, and a thin line under every row but the last of a longer list. The cell is given the
// whole list and its own row in it; the row is set first. Made with make(); main thread only.
class GoodsDeliveryTipViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    ~GoodsDeliveryTipViewCell_iPhone() override;
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    const std::optional<NSIndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(std::optional<NSIndexPath> indexPath);
    // A copy of the list; the entry at the cell's row fills it when it is a dictionary.
    const Value& deliveryData() const { return deliveryData_; }
    void setDeliveryData(const Value& deliveryData);

    // 72 without a description; else the description's height in the row's width, and 54 around it.
    static double cellHeightWithInfo(const Value& info);
    // 50, 51, 52 and 54 deliver, 53 is picked up; other codes have no picture.
    static std::shared_ptr<UIImage> iconImageWithCode(NSInteger code);

    void drawRect(CGContext& context, CGRect rect) override;

    const std::shared_ptr<UIImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<KZLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KZLabel>& descriptionLabel() const { return descriptionLabel_; }
    // Whether the line under the row is drawn.
    bool drawsSeparator() const;

private:
    Value deliveryData_;
    std::optional<NSIndexPath> indexPath_;
    std::shared_ptr<UIImageView> iconImageView_;
    std::shared_ptr<KZLabel> titleLabel_;
    std::shared_ptr<KZLabel> descriptionLabel_;
};
