#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class KZLabel;
class KZLinyLabel;
class UIButton;
class UIImageView;
class UILabel;

// One of the member's queue numbers as a ticket: the restaurant and the number's state on top, then
// the tables still in front, the expected wait and the number, a remark, and at the bottom the button
// that gives the number back (while it can be) or the stamp of a number already given back. Made with
// make(); main thread only.
class OrderTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr const char* kReuseIdentifier = "orderCellIdentifier";
    static constexpr CGFloat kHeightWithoutRemark = 141;
    static constexpr CGFloat kMinimumRemarkHeight = 22;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // An own copy; the same record again changes nothing.
    const Value& orderInfo() const { return orderInfo_; }
    void setOrderInfo(const Value& orderInfo);
    // 141 without a remark; with one, the remark's height (at least 22) and 139.
    static CGFloat cellHeightForOrderInfo(const Value& orderInfo);

    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIImageView>& stampImageView() const { return stampImageView_; }
    const std::shared_ptr<KZLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& stateLabel() const { return stateLabel_; }
    const std::shared_ptr<UILabel>& waitLabel() const { return waitLabel_; }
    const std::shared_ptr<UILabel>& nowWaitLabel() const { return nowWaitLabel_; }
    const std::shared_ptr<UILabel>& numberLabel() const { return numberLabel_; }
    const std::shared_ptr<KZLabel>& remarkLabel() const { return remarkLabel_; }

private:
    Value orderInfo_;
    std::shared_ptr<UIImageView> cardTopImageView_;
    std::shared_ptr<UIImageView> cardImageView_;
    std::shared_ptr<KZLabel> nameLabel_;
    std::shared_ptr<UIImageView> stateIconView_;
    std::shared_ptr<UILabel> stateLabel_;
    std::shared_ptr<KZLinyLabel> topLine_;
    std::shared_ptr<UILabel> captionLabels_[3];
    std::shared_ptr<UILabel> waitLabel_;
    std::shared_ptr<UILabel> nowWaitLabel_;
    std::shared_ptr<UILabel> numberLabel_;
    std::shared_ptr<KZLabel> remarkLabel_;
    std::shared_ptr<KZLinyLabel> bottomLine_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIImageView> stampImageView_;
    CGFloat remarkHeight_ = kMinimumRemarkHeight;
};
