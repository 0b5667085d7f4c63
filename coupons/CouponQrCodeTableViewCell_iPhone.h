#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"

class KZImageView;
class KZLabel;
class UIButton;
class UIImageView;

// The coupon details' row of an owned coupon: the QR code of the member's coupon code as the asset
// server draws it, the code, the hint to show it at the till, and a round stamp over the code while
// the coupon is refunded, used or expired. The detail screens set the code, then the refund status,
// then the coupon's state (0 to 6). Made with make(); main thread only.
class CouponQrCodeTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr double kRowHeight = 235;
    static constexpr double kQrCodeSide = 180;

    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;
    void layoutSubviews() override;

    // A new non-empty code asks the asset server for its picture and shows the code; the same code
    // again, or an empty one, asks nothing.
    const std::string& couponCode() const { return couponCode_; }
    void setCouponCode(const std::string& couponCode);
    // 1011 a refund under way, 1014 refunded; read while the state is 4.
    NSInteger refundStatus() const { return refundStatus_; }
    void setRefundStatus(NSInteger refundStatus);
    // 4 refunded, 5 used and 6 expired show their stamp; any other state none.
    NSInteger couponStatus() const { return couponStatus_; }
    void setCouponStatus(NSInteger couponStatus);

    const std::shared_ptr<KZImageView>& qrcodeView() const { return qrcodeView_; }
    const std::shared_ptr<UIImageView>& stampImageView() const { return stampImageView_; }
    const std::shared_ptr<KZLabel>& couponCodeLabel() const { return couponCodeLabel_; }
    const std::shared_ptr<UIButton>& hintButton() const { return hintButton_; }

private:
    void showQrCodePicture(const std::string& path);

    std::string couponCode_;
    NSInteger refundStatus_ = 0;
    NSInteger couponStatus_ = 0;
    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<KZImageView> qrcodeView_;
    std::shared_ptr<UIImageView> stampImageView_;
    std::shared_ptr<KZLabel> couponCodeLabel_;
    std::shared_ptr<UIButton> hintButton_;
};
