#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "KZLibraries/KZBannerViewDelegate.h"
#include "coupons/CouponDetailBaseViewController_iPhone.h"

class KZBannerInfo;
class KZBannerView;

// The detail of one coupon of a merchant near or inside the store (source "shanghu"): the twin of the
// store coupon's detail with the merchant's pictures over the table and the merchant's name, address
// and telephone in place of the shop list; a coupon not owned shows the merchant first and the ticket
// under an "Offer" heading, an owned one the ticket and its QR code first. Loads each time it comes
// on screen. Opened by name ("NearbyCouponDetailViewController_iPhone"). Made with make(); main
// thread only.
class NearbyCouponDetailViewController_iPhone : public CouponDetailBaseViewController_iPhone,
                                                public KZBannerViewDelegate {
public:
    static constexpr NSInteger kCallButtonTag = 2999;
    static constexpr NSInteger kCallAlertTag = 7112;
    static constexpr NSInteger kNoRow = -1;

    ~NearbyCouponDetailViewController_iPhone() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;

    // The row kind at a position, by state: 0 name, 1 address, 2 telephone, 3 "Offer" heading,
    // 4 ticket, 5 QR code, 6 refund progress, 7 directions heading, 8 directions, 9 card-level heading,
    // 10 card-level rule; kNoRow where there is none.
    NSInteger rowIndexWithIndexPath(const NSIndexPath& indexPath) const;

    void callButtonAction(UIControl& sender);
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    void didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) override;

    NSInteger numberOfRowsInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<KZBannerView>& bannerView() const { return bannerView_; }
    const std::vector<std::shared_ptr<KZBannerInfo>>& bannerList() const { return bannerList_; }

protected:
    std::string couponSource() const override { return "shanghu"; }
    void didLoadCouponInfo() override;
    CGFloat directionsRowPadding() const override { return 30; }

private:
    std::shared_ptr<UITableViewCell> merchantCell(UITableView& tableView, NSInteger kind);
    std::string corpTelephone() const;

    std::shared_ptr<KZBannerView> bannerView_;
    std::vector<std::shared_ptr<KZBannerInfo>> bannerList_;
};
