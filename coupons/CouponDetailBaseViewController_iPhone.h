#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/CouponDetailScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/MemberLoad.h"
#include "common/ShareContentView_iPhoneDelegate.h"
#include "common/TouchBlock.h"
#include "platform/clients/TencentSessionDelegate.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class KZLabel;
class TencentOAuth;
class UIButton;
class UIImage;
class UITableView;

// What the two coupon details share: a store's coupon (CouponDetailViewController_iPhone) and a
// merchant's (NearbyCouponDetailViewController_iPhone) load the same detail, work the same coupon state
// out of it, take, buy and refund it alike, lead to the member's coupons from the same bar button,
// end their directions section with the same footer of actions and share alike.
//
// The coupon state: 0 takeable (also for everyone while nobody is signed in), 1 not owned and the
// member's card level too low, 2 owned and bought (refundable), 3 owned, 4 refunded, 5 used,
// 6 expired. It decides the sections and rows (the subclasses'), the footer, the right bar button and
// the QR stamp. A detail opened by a link knows neither the code nor the order of an owned coupon:
// the first reply that names them fills them in, so the QR row shows the member's code and a refund
// goes out with it. Main thread only.
class CouponDetailBaseViewController_iPhone : public BaseViewController_iPhone,
                                              public UITableViewDataSource,
                                              public UITableViewDelegate,
                                              public CouponDetailScreen,
                                              public ShareContentView_iPhoneDelegate,
                                              public TencentSessionDelegate {
public:
    enum CouponState : NSInteger {
        CouponStateTakeable = 0,
        CouponStateCardLevelTooLow = 1,
        CouponStateBought = 2,
        CouponStateOwned = 3,
        CouponStateRefunded = 4,
        CouponStateUsed = 5,
        CouponStateExpired = 6,
    };
    static constexpr CGFloat kTicketRowHeight = 150;
    static constexpr CGFloat kQrCodeRowHeight = 235;
    static constexpr CGFloat kTitleRowHeight = 44;
    static constexpr CGFloat kCardRuleRowHeight = 130;
    static constexpr CGFloat kFooterHeight = 64;
    static constexpr CGFloat kSectionGap = 8;
    static constexpr NSInteger kDirectionsSection = 2;
    static constexpr double kCouponButtonImageDelay = 2.0;
    // The share picture is fetched for a share of the first few seconds at most.
    static constexpr double kSharePictureTimeout = 15.0;

    ~CouponDetailBaseViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Set by the opener before the push; an absent one counts as empty.
    const std::string& couponId() const { return couponId_; }
    void setCouponId(const std::string& couponId) override { couponId_ = couponId; }
    const std::string& orderId() const { return orderId_; }
    void setOrderId(const std::string& orderId) override { orderId_ = orderId; }
    const std::string& couponCode() const { return couponCode_; }
    void setCouponCode(const std::string& couponCode) override { couponCode_ = couponCode; }

    // The state of the last successful reply.
    NSInteger couponState() const;
    // The state rule over a detail record, as seen by a signed-in member or by nobody.
    static NSInteger couponStateForInfo(const Value& couponInfo, bool signedIn);

    // A load unless one runs. A login meanwhile is made when the load ends; a coupon or order change
    // meanwhile is dropped, not queued.
    void refreshData();
    void loadData();

    void takeCouponButtonAction(UIControl& sender);
    void refundButtonAction(UIControl& sender);
    void myCouponButtonAction(UIControl& sender);
    void couponDidChanged();
    void ordersDidChange();
    // The my-coupons button in states 0 and 1, nothing else.
    void changRightBarButton();
    void changeCouponButtonImage();

    // The directions: the localised "DirectionContent" of the scope, the validity and the rules.
    std::string useInstructionString() const;
    CGFloat useInstructionLabelHeight() const;

    // Sharing.
    void shareButtonAction(UIControl& sender);
    void didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) override;
    void share();
    void shareToSinaFromWBAPI();
    void sinaRequestDidFinish(const Value& result);
    // The share page of this coupon: the service base, "/plumora/cp_share", the coupon's id escaped as a
    // query value and the source.
    std::string shareLink() const;

    // Shared table parts.
    NSInteger numberOfSectionsInTableView(UITableView& tableView) override;
    std::optional<CGFloat> heightForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::optional<CGFloat> heightForFooterInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, NSInteger section) override;

    const Value& couponInfo() const { return couponInfo_; }
    bool isLoading() const { return load_.isRunning(); }
    bool isSharing() const { return isSharing_; }
    NSInteger shareIndex() const { return shareIndex_; }
    const Value& sinaShareInfo() const { return sinaShareInfo_; }
    const std::shared_ptr<UIImage>& sharingCouponImage() const { return sharingCouponImage_; }
    bool isFetchingSharePicture() const { return sharePictureFetching_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& couponButton() const { return couponButton_; }
    // The take or buy button and the refund button of the last footer built.
    const std::shared_ptr<UIButton>& takeButton() const { return takeButton_; }
    const std::shared_ptr<UIButton>& refundButton() const { return refundButton_; }
    bool isBlockingTouches() const { return takeTouchBlock_.isHeld(); }

protected:
    // "offline" or "shanghu": what the detail asks, what a take sends and what the share link names.
    virtual std::string couponSource() const = 0;
    // After every successful reply, once the state is known: the subclass lays out its parts.
    virtual void didLoadCouponInfo() = 0;
    // Extra height the directions row takes beyond its text.
    virtual CGFloat directionsRowPadding() const = 0;

    // Rows both details show.
    std::shared_ptr<UITableViewCell> ticketCell(UITableView& tableView, bool owned);
    std::shared_ptr<UITableViewCell> qrCodeCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> titleCell(UITableView& tableView, const std::string& key);
    std::shared_ptr<UITableViewCell> directionsCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> cardRuleCell(UITableView& tableView);
    std::shared_ptr<UITableViewCell> refundProgressCell(UITableView& tableView);
    CGFloat directionsRowHeight() const { return useInstructionLabelHeight() + directionsRowPadding(); }
    bool isOwnedState() const { return couponState_ >= CouponStateBought; }
    NSInteger state() const { return couponState_; }
    // The refund progress of this coupon (its order and code).
    void pushRefundDetail();

    std::shared_ptr<UITableView> tableView_;

private:
    // The load is over, whatever its end; an owed reload is made.
    void endLoading();
    std::shared_ptr<UIView> footerView();
    void didTakeCoupon();
    void makeTencentAuthIfNeeded();
    void sendShare();
    std::string sharePictureAddress() const;

    std::string couponId_;
    std::string orderId_;
    std::string couponCode_;
    Value couponInfo_;
    NSInteger couponState_ = CouponStateTakeable;
    MemberLoad load_;
    std::shared_ptr<UIButton> couponButton_;
    std::shared_ptr<UIButton> takeButton_;
    std::shared_ptr<UIButton> refundButton_;
    TouchBlock takeTouchBlock_;

    NSInteger shareIndex_ = 0;
    bool isSharing_ = false;
    Value sinaShareInfo_;
    std::shared_ptr<UIImage> sharingCouponImage_;
    // A share waits while the picture is on its way.
    bool sharePictureFetching_ = false;
    std::shared_ptr<TencentOAuth> tencentAuth_;
};
