#pragma once

#include <array>
#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class KZButton;
class UILabel;

// A row of the category grid: up to three third-level categories, each a picture button with its
// name under it. The host gives the buttons their tags and actions.
class SubClassificationTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kLabelHeight = 20;
    // Below the pictures: the name's line and the gap before the next row.
    static constexpr CGFloat kTextSpace = 30;
    static constexpr CGFloat kPlaceholderPictureSize = 112;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // One to three records ("catename", "images"); positions without one are hidden. An equal list
    // changes nothing.
    const Value& classificationList() const { return classificationList_; }
    void setClassificationList(const Value& list);

    const std::shared_ptr<KZButton>& firstItemButton() const { return buttons_[0]; }
    const std::shared_ptr<KZButton>& secondItemButton() const { return buttons_[1]; }
    const std::shared_ptr<KZButton>& thirdItemButton() const { return buttons_[2]; }
    const std::array<std::shared_ptr<KZButton>, 3>& itemButtons() const { return buttons_; }
    const std::array<std::shared_ptr<UILabel>, 3>& itemLabels() const { return labels_; }

private:
    Value classificationList_;
    std::array<std::shared_ptr<KZButton>, 3> buttons_;
    std::array<std::shared_ptr<UILabel>, 3> labels_;
};
