#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZImageViewDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"

class KZImageView;
class KZLabel;
class UIButton;
class UIImageView;
class UILabel;
class UIView;

// One coupon as a paper ticket: its kind, title, picture, value with unit, condition and validity,
// and, by the screen that shows it (cellType), how much has been taken, the card level it is meant
// for, where it applies, a stamp for its state and an action button. Types: 0 the coupon lists of a
// store, 1 the detail header of a coupon the member does not own, 2 the member's own lists, 3 the
// detail header of an owned coupon. Nothing is laid out until both a type and a record are set. Made
// with make(); main thread only.
class CouponListTableViewCell_iPhone : public BaseTableViewCell_iPhone, public KZImageViewDelegate {
public:
    static constexpr int kNoCellType = -1;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // A copy of the record; an equal record changes nothing.
    const Value& couponInfo() const { return couponInfo_; }
    void setCouponInfo(const Value& couponInfo);
    int cellType() const { return cellType_; }
    void setCellType(int cellType);
    // Online coupons have no picture: the value moves left to the kind's edge.
    bool isOnlineCouponCell() const { return isOnlineCouponCell_; }
    void setIsOnlineCouponCell(bool online);

    // The action button, made on first use (screens that never ask show none); its tag and target are
    // the screen's.
    const std::shared_ptr<UIButton>& operateButton();
    // The button as it stands: nullptr until someone asked for it.
    const std::shared_ptr<UIButton>& existingOperateButton() const { return operateButton_; }

    // A greyed ticket shows its picture in grey once loaded.
    void imageViewDidLoadSuccessful(KZImageView& view) override;

    // While the coupon is refunded, expired or all taken.
    bool isGrey() const { return grey_; }

    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<UILabel>& kindLabel() const { return kindLabel_; }
    const std::shared_ptr<UIView>& kindDivider() const { return kindDivider_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIView>& progressTrack() const { return progressTrack_; }
    const std::shared_ptr<UIView>& progressBar() const { return progressBar_; }
    const std::shared_ptr<UILabel>& takenCountLabel() const { return takenCountLabel_; }
    const std::shared_ptr<KZImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<KZLabel>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<UIButton>& conditionButton() const { return conditionButton_; }
    const std::shared_ptr<UILabel>& validityLabel() const { return validityLabel_; }
    const std::shared_ptr<UIImageView>& cardLevelIcon() const { return cardLevelIcon_; }
    const std::shared_ptr<UILabel>& cardLevelLabel() const { return cardLevelLabel_; }
    const std::shared_ptr<UILabel>& scopeLabel() const { return scopeLabel_; }
    const std::shared_ptr<UIImageView>& stampImageView() const { return stampImageView_; }

private:
    bool canLayOut() const { return cellType_ != kNoCellType && couponInfo_.isDictionary(); }
    void layoutWithCouponInfo();
    void applyVisibility();
    void layoutValue(int kind);
    void layoutCondition();
    void layoutValidityAndScope();
    void layoutCardLevel();
    void layoutOperateButton(bool buyCoupon);
    void layoutStamp();
    void applyColours();
    void loadPicture();
    void placeValueAndCondition();

    Value couponInfo_;
    int cellType_ = kNoCellType;
    bool isOnlineCouponCell_ = false;
    bool grey_ = false;

    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<UILabel> kindLabel_;
    std::shared_ptr<UIView> kindDivider_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> progressTrack_;
    std::shared_ptr<UIView> progressBar_;
    std::shared_ptr<UILabel> takenCountLabel_;
    std::shared_ptr<KZImageView> pictureView_;
    std::shared_ptr<KZLabel> valueLabel_;
    std::shared_ptr<UIButton> conditionButton_;
    std::shared_ptr<UILabel> validityLabel_;
    std::shared_ptr<UIImageView> cardLevelIcon_;
    std::shared_ptr<UILabel> cardLevelLabel_;
    std::shared_ptr<UILabel> scopeLabel_;
    std::shared_ptr<UIImageView> stampImageView_;
    std::shared_ptr<UIButton> operateButton_;
};
