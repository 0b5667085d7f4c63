#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

class UIButton;
class UILabel;
class UIView;

// One mailing address of the address list: the default mark with its caption and the edit and delete
// buttons on a top line, then the consignee with the phone, then the whole address wrapped over as
// many lines as it needs. Made with make(); main thread only.
class AddressTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr const char* kReuseIdentifier = "AddressTableViewCell_iPhone";
    static constexpr CGFloat kTopLineHeight = 40;
    // Everything of the row but the address text.
    static constexpr CGFloat kFixedHeight = 76;
    static constexpr CGFloat kMinimumAddressHeight = 20;
    // The address text is as wide as the screen less this.
    static constexpr CGFloat kAddressWidthInset = 120;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // The record shown (copied).
    const Value& addressInfo() const { return addressInfo_; }
    void setAddressInfo(const Value& addressInfo);

    // The address as one text: province (left out when it names the city again), city, district,
    // street and detail, a missing one as nothing.
    static std::string addressTextForData(const Value& addressInfo);
    static CGFloat cellHeightForData(const Value& addressInfo);

    const std::shared_ptr<UIButton>& selectButton() const { return selectButton_; }
    const std::shared_ptr<UIButton>& defaultButton() const { return defaultButton_; }
    const std::shared_ptr<UIButton>& editButton() const { return editButton_; }
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<UILabel>& consigneeLabel() const { return consigneeLabel_; }
    const std::shared_ptr<UILabel>& phoneLabel() const { return phoneLabel_; }
    const std::shared_ptr<UILabel>& addressTitleLabel() const { return addressTitleLabel_; }
    const std::shared_ptr<UILabel>& addressLabel() const { return addressLabel_; }

private:
    Value addressInfo_;
    std::shared_ptr<UIButton> selectButton_;
    std::shared_ptr<UIButton> defaultButton_;
    std::shared_ptr<UIButton> editButton_;
    std::shared_ptr<UIButton> deleteButton_;
    std::shared_ptr<UIView> lineView_;
    std::shared_ptr<UILabel> consigneeLabel_;
    std::shared_ptr<UILabel> phoneLabel_;
    std::shared_ptr<UILabel> addressTitleLabel_;
    std::shared_ptr<UILabel> addressLabel_;
};
