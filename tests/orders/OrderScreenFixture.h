#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZView.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/CashierScreen.h"
#include "common/MoneyAmount.h"
#include "common/RefundScreen.h"
#include "common/SplitCashierScreen.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "tests/core/LinkTargets.h"
#include "tests/orders/CartScreenFixture.h"

// The cashier of one payment as the order screens hand it over: what it was told.
class RecordingCashier : public BaseViewController_iPhone, public CashierScreen {
public:
    void setOrderId(const std::string& orderId) override { this->orderId = orderId; }
    void setSubOrderId(const std::string& subOrderId) override { this->subOrderId = subOrderId; }
    void setTotalAmount(const MoneyAmount& totalAmount) override { this->totalAmount = totalAmount; }
    void setIsOverSeasOrder(bool isOverSeasOrder) override { this->isOverSeasOrder = isOverSeasOrder; }
    void setOrderType(NSInteger orderType) override { this->orderType = orderType; }
    void setIsBatch(NSInteger isBatch) override { this->isBatch = isBatch; }
    void setOrderIds(const std::vector<std::string>& orderIds) override { this->orderIds = orderIds; }

    std::string orderId = "(unset)";
    std::string subOrderId = "(unset)";
    MoneyAmount totalAmount = MoneyAmount::fromCents(-1);
    bool isOverSeasOrder = false;
    NSInteger orderType = 0;
    NSInteger isBatch = -1;
    std::vector<std::string> orderIds;
};

class RecordingSplitCashier : public BaseViewController_iPhone, public SplitCashierScreen {
public:
    void setOrderList(const Value& orderList) override { this->orderList = orderList; }
    Value orderList;
};

class RecordingRefund : public BaseViewController_iPhone, public RefundScreen {
public:
    void setOrderId(const std::string& orderId) override { this->orderId = orderId; }
    void setIsCouponOrder(bool isCouponOrder) override { this->isCouponOrder = isCouponOrder; }
    void setCouponCode(const std::string& couponCode) override { this->couponCode = couponCode; }
    std::string orderId = "(unset)";
    bool isCouponOrder = false;
    std::string couponCode;
};

class RecordingShoppingCart : public BaseViewController_iPhone {};

// The order screens under the cart fixture's tab bar shell and navigation controller, against the
// stand-in, with a member signed in, the network up and every screen they open by name recorded.
class OrderScreenFixture : public CartScreenFixture {
protected:
    static constexpr const char* kList = "/v2.1/plumora/order/list";
    static constexpr const char* kDetail = "/v2.1/plumora/order/detail";
    static constexpr const char* kCancel = "/v2.1/plumora/order/cancel";
    static constexpr const char* kDelete = "/v2.1/plumora/order/delete";
    static constexpr const char* kConfirm = "/v2.1/plumora/order/confirm_receipt";
    static constexpr const char* kDeliveryTime = "/v2.1/plumora/order/delivery_time";
    static constexpr const char* kBatchAdd = "/v2.1/plumora/cart/batch_add";
    // The payment check's path ends with the ids.
    static constexpr const char* kVerification = "/v2.1/plumora/order/verification/";

    void SetUp() override {
        CartScreenFixture::SetUp();
        signIn(42, "t0k3n");
        delegate->setNetworkStatus(2);
        Class::registerClass<RecordingCashier>("CashViewController_iPhone");
        Class::registerClass<RecordingSplitCashier>("CashOrdersViewController_iPhone");
        Class::registerClass<RecordingRefund>("RefundViewController_iPhone");
        Class::registerClass<RecordingShoppingCart>("ShoppingCartViewController_iPhone");
        Class::registerClass<RecordingWebPage>("WebViewController_iPhone");
        registerLinkTarget<"GoodsDetailViewController_iPhone">();
        changes = NSNotificationCenter::defaultCenter().addObserverForName(
            "userOrdersDidChangeNotificationName", nullptr, [this](const NSNotification& n) { posted.push_back(n.userInfo); });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserverToken(changes);
        CartScreenFixture::TearDown();
    }

    void answer(const std::string& path, const std::string& json) {
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }
    // Until every request has been answered and handled, and the header of a finished refresh has
    // gone back (touches are refused meanwhile).
    void settle() {
        EXPECT_TRUE(waitUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.pump(1.6);
    }
    // Pushed on the navigation controller without animation, the first request answered.
    template <class Screen>
    void push(const std::shared_ptr<Screen>& screen) {
        screen->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(screen, false);
        driver.runUntilIdle();
        settle();
    }
    template <class Screen>
    std::shared_ptr<Screen> top() const {
        return std::dynamic_pointer_cast<Screen>(navigation->topViewController());
    }
    // The front-most application alert's button of that title, tapped once the alert has popped in.
    bool pressAlert(const std::string& title) {
        driver.pump(0.35);
        const auto alert = driver.find<AlertView_iPhone>();
        if (!alert) return false;
        for (const auto& view : alert->containerView()->subviews()) {
            const auto button = std::dynamic_pointer_cast<UIButton>(view);
            if (button && button->currentTitle() == title) {
                const bool tapped = driver.tap(button);
                driver.pump(0.35);
                return tapped;
            }
        }
        return false;
    }
    // The request to the path with the opened parameter text; the last when there were several.
    std::vector<StandInRequest> requestsTo(const std::string& path) const { return standIn.requestsTo(path); }

    uint64_t changes = 0;
    // The userInfo of every change notification posted.
    std::vector<Value> posted;
};
