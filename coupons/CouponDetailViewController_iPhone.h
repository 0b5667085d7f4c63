#pragma once

#include <memory>
#include <optional>

#include "coupons/CouponDetailBaseViewController_iPhone.h"

class UIButton;

// The detail of one coupon of a store (source "offline"): the ticket, the member's QR code once the
// coupon is owned, the shops where it applies (one row, or all of them a tap away), the refund's
// progress once a refund was asked for, the directions, and how to reach a card level that may take
// it. An owned coupon that is not used up offers the member card's QR code at the bottom. Loads once,
// when its view has loaded, and again on the coupon and order notifications. Opened by name
// ("CouponDetailViewController_iPhone"). Made with make(); main thread only.
class CouponDetailViewController_iPhone : public CouponDetailBaseViewController_iPhone {
public:
    static constexpr NSInteger kCallAlertTag = 7111;
    static constexpr CGFloat kVipButtonHeight = 36;

    void loadView() override;
    void viewDidLoad() override;

    void vipCardButtonAction(UIControl& sender);
    // The shop row's call button: the alert offering the first shop's number.
    void phoneButtonAction(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    // The member-card button in states 2 and 3, the table shortened above it.
    void checkVipCardButton();

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UIButton>& vipButton() const { return vipButton_; }

protected:
    std::string couponSource() const override { return "offline"; }
    void didLoadCouponInfo() override;
    CGFloat directionsRowPadding() const override { return 20; }

private:
    enum class ShopRow { Title, Shop, AllShops, RefundProgress, None };
    ShopRow shopRowAt(NSInteger row) const;
    NSUInteger mallCount() const;
    Value firstMall() const;
    std::string firstMallPhone() const;

    std::shared_ptr<UIButton> vipButton_;
};
