#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZThumbnail.h"
#include "KZLibraries/QRCodeGenerator.h"
#include "platform/graphics/UIImage.h"
#include "app/MerchantHomeScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/CouponPurchaseScreen.h"
#include "common/CouponRefundScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/RefundResultScreen.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "stores/StoreListViewController_iPhone.h"
#include "tests/coupons/CouponViewFixture.h"

// The screens the coupon screens open in other features, as recordings under their real names.
class RecordingConfirmScreen : public BaseViewController_iPhone, public CouponPurchaseScreen {
public:
    void setCouponInfo(const Value& couponInfo) override { this->couponInfo = couponInfo; }
    Value couponInfo;
};

class RecordingRefundScreen : public BaseViewController_iPhone, public CouponRefundScreen {
public:
    void setOrderId(const std::string& orderId) override { this->orderId = orderId; }
    void setIsCouponOrder(bool isCouponOrder) override { this->isCouponOrder = isCouponOrder; }
    void setCouponCode(const std::string& couponCode) override { this->couponCode = couponCode; }
    std::string orderId = "(unset)";
    bool isCouponOrder = false;
    std::string couponCode = "(unset)";
};

class RecordingRefundResult : public BaseViewController_iPhone, public RefundResultScreen {
public:
    void setOrderId(const std::string& orderId) override { this->orderId = orderId; }
    void setIsCancelRefund(bool isCancelRefund) override { this->isCancelRefund = isCancelRefund; }
    std::string orderId = "(unset)";
    bool isCancelRefund = false;
};

class RecordingMerchantHome : public BaseViewController_iPhone, public MerchantHomeScreen {
public:
    void setMerchantId(int64_t merchantId) override { this->merchantId = merchantId; }
    int64_t merchantId = -1;
};

// The real store chooser without its own loading, so that a test picks a store itself.
class RecordingStoreChooser : public StoreListViewController_iPhone {
public:
    void viewDidLoad() override { BaseViewController_iPhone::viewDidLoad(); }
};

// A coupon screen in a navigation controller of the driver's window, against the service stand-in
// (service and asset server), with recordings of the screens of other features.
class CouponScreenFixture : public CouponViewFixture {
protected:
    static constexpr const char* kCouponList = "/v2.1/plumora/coupon/coupon_list_v2";
    static constexpr const char* kOnlineList = "/v2.1/coupon/online/fetch";
    static constexpr const char* kMyCouponList = "/v2.1/plumora/coupon/my_coupon_list_v2";
    static constexpr const char* kMyOnlineList = "/v2.1/coupon/online/user_coupons/fetch";
    static constexpr const char* kMyCouponCount = "/v2.1/plumora/coupon/my_coupon_count";
    static constexpr const char* kTake = "/v2.1/plumora/coupon/receive_coupon_v2";
    static constexpr const char* kOnlineTake = "/v2.1/coupon/online/receive";
    static constexpr const char* kDetail = "/v2.1/plumora/coupon/coupon_detail_v2";
    static constexpr const char* kRefundDetail = "/v2.1/plumora/coupon_order/refund_apply_detail";
    static constexpr const char* kCancelRefund = "/v2.1/plumora/coupon_order/refund_apply_cancel";

    void SetUp() override {
        CouponViewFixture::SetUp();
        Class::registerClass<RecordingConfirmScreen>("OrderConfirmViewController_iPhone");
        Class::registerClass<RecordingRefundScreen>("RefundViewController_iPhone");
        Class::registerClass<RecordingRefundResult>("RefundApplySuccessViewController_iPhone");
        Class::registerClass<RecordingMerchantHome>("MerchantHomeViewController_iPhone");
        Class::registerClass<RecordingStoreChooser>("StoreListViewController_iPhone");
        delegate->setNetworkStatus(2);
        // The QR picture of an owned coupon's code, as the asset server draws it.
        standIn.on("/qrcode", [](const StandInRequest&) { return Reply::text("/qr/code.png"); });
        standIn.on("/qr/code.png", [](const StandInRequest&) {
            const NSData png = UIImagePNGRepresentation(QRCodeGenerator::qrImageForString("8800123", 360));
            return Reply::bytes(std::string(png.begin(), png.end()), "image/png");
        });
    }

    void TearDown() override {
        TipsHUD_iPhone::resetForTesting();
        ProgressHUD_iPhone::resetForTesting();
        CouponViewFixture::TearDown();
    }

    void answerJSON(const std::string& path, const std::string& json) {
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }

    // The screen as the root of a navigation controller in the driver's window, its first requests
    // answered.
    template <class Screen>
    std::shared_ptr<Screen> showInNavigation(std::shared_ptr<Screen> screen) {
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
        driver.showController(navigation);
        waitForRequests();
        return screen;
    }
    // The screen pushed over a plain root, so it has a back button and can be popped.
    template <class Screen>
    std::shared_ptr<Screen> pushInNavigation(std::shared_ptr<Screen> screen) {
        auto root = make<BaseViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(navigation);
        navigation->pushViewController(screen, false);
        waitForRequests();
        return screen;
    }

    // Runs the loop until the stand-in holds that many replies back.
    bool waitForHeld(size_t n) {
        return driver.runUntil([&] { return standIn.heldReplies() >= n; });
    }
    void waitForRequests() {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
    }
    // Requests, then the fade of the loading view and the refresh header going back.
    void settle() {
        waitForRequests();
        driver.pump(1.6);
    }
    void waitForPictures() {
        for (int round = 0; round < 3; ++round) {
            waitForRequests();
            EXPECT_TRUE(driver.runUntil([] {
                return KZImageView::downloadQueue()->operationCount() == 0 && KZButton::downloadQueue()->operationCount() == 0 &&
                       KZThumbnail::queue()->operationCount() == 0;
            }));
            driver.pump(1.0);
        }
    }

    std::shared_ptr<UIViewController> topScreen() const { return navigation ? navigation->topViewController() : nullptr; }
    template <class Screen>
    std::shared_ptr<Screen> topAs() const {
        return std::dynamic_pointer_cast<Screen>(topScreen());
    }

    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }
    static bool ignoringTouches() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }
    static std::vector<std::string> openedURLs() {
        std::vector<std::string> urls;
        for (const auto& url : UIApplication::sharedApplication()->openedURLs()) urls.push_back(url.absoluteString());
        return urls;
    }
    std::shared_ptr<AlertView_iPhone> shownAlert() const { return driver.find<AlertView_iPhone>(); }
    // Taps the shown alert's button of that title, then lets the alert go.
    bool pressAlert(const std::string& title) {
        driver.pump(0.5);   // the alert's entrance holds touches
        const auto alert = shownAlert();
        if (!alert || !driver.tap(ViewQuery::text(title).within(std::static_pointer_cast<UIView>(alert)))) return false;
        driver.pump(0.5);
        return true;
    }

    void signInMember() { signIn(42, "t0k3n"); }
    // Scrolls the table to its end, so that its last footer is built and in view.
    void scrollToEnd(const std::shared_ptr<UITableView>& table) {
        table->layoutIfNeeded();
        const CGFloat bottom = std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 0);
        table->setContentOffset(CGPointMake(0, bottom));
        driver.runUntilIdle();
    }

    std::shared_ptr<UINavigationController> navigation;
};
